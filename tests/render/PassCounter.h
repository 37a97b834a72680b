#pragma once
// Counts what the GL's shader stages ran for a piece of drawing, to tell whether the frame passes
// ran: only the k-buffer clear uses a compute stage and only the tube pass a geometry stage.

#include <cstdint>
#include <functional>

#include <epoxy/gl.h>

// Invocations of the stage that `statistic` names (GL_COMPUTE_SHADER_INVOCATIONS_ARB,
// GL_GEOMETRY_SHADER_INVOCATIONS) while draw runs; waits for the result.
inline uint64_t countInvocations(GLenum statistic, const std::function<void()>& draw) {
    GLuint query = 0;
    // Mesa's glCreateQueries refuses the pipeline-statistics targets that glBeginQuery takes.
    glGenQueries(1, &query);
    glBeginQuery(statistic, query);
    draw();
    glEndQuery(statistic);
    GLuint64 count = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}
