// The file browser dialog driven through Dear ImGui without a renderer: frames are built and
// ended, mouse and gamepad input is fed in between, and items are found by their layout and
// checked by their Dear ImGui identifiers.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/HeadlessUi.h"
#include "ui/FileBrowser.h"

namespace fs = std::filesystem;

namespace {

// text without blanks and line breaks, so that text wrapped over several lines compares with the
// one-line original.
std::string withoutBlanks(std::string text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\n'; };
    text.erase(std::remove_if(text.begin(), text.end(), isBlank), text.end());
    return text;
}

// Gives each test its own directory on disk, Dear ImGui context and browser. The helpers that look
// something up by hovering move the mouse and run frames, so they change the state of the user
// interface as well as reading it.
class FileBrowserDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and root can
        // be taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "filumen-dialog-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directory(root / "sub");
        // One file for each reason to be shown or not: two match the filter, one matches it but
        // begins with $, and one has another extension.
        for (const char* name : {"a.obj", "b.obj", "$hidden.obj", "notes.txt"}) {
            touch(name);
        }

        createHeadlessUiContext(ImVec2(1280.0f, 800.0f));

        browser = std::make_unique<FileBrowser>(root);
        browser->setTitle("Open Line-Data File");
        browser->setTypeFilters({".obj"});
    }

    void TearDown() override {
        browser.reset();
        ImGui::DestroyContext();
        // The overload with an error code does not throw, so a failed clean-up cannot fail a test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void touch(const fs::path& relative) { std::ofstream(root / relative) << "v 0 0 0\n"; }

    // One complete pass of the user interface. Input is picked up by NewFrame, so helpers write it
    // to ImGuiIO first and then call this.
    void frame() {
        ImGui::NewFrame();
        browser->display();
        ImGui::Render();
    }

    // A popup is laid out unseen in its first frame.
    void openDialog() {
        browser->open();
        frame();
        frame();
        ASSERT_TRUE(dialogIsOpen());
    }

    // The dialog is the first popup on the stack, and a combo opened from it comes on top, so a
    // stack that is not empty means the dialog is open.
    bool dialogIsOpen() const { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }

    // Null until the dialog has been laid out once.
    ImGuiWindow* dialog() const { return ImGui::FindWindowByName(browser->popupId.c_str()); }

    ImGuiWindow* list() const {
        // The list is recognised as a child window whose parent is the dialog.
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (window->ParentWindow == dialog() &&
                (window->Flags & ImGuiWindowFlags_ChildWindow)) {
                return window;
            }
        }
        return nullptr;
    }

    // The topmost open popup other than the dialog, e.g. an open combo's list.
    ImGuiWindow* openCombo() const {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.Size > 1 ? g.OpenPopupStack.back().Window : nullptr;
    }

    // Centre of row `row` of a window whose items are single lines of text (list, combo).
    static ImVec2 rowCentre(const ImGuiWindow* window, int row) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // Rows repeat at text height plus item spacing. With a 13 pixel font and a spacing of 4,
        // row 2 is centred 2 * 17 + 6.5 = 40.5 pixels below the first row's top.
        const float rowHeight = g.FontSize + g.Style.ItemSpacing.y;
        return ImVec2(window->DC.CursorStartPos.x + 10.0f,
                      window->DC.CursorStartPos.y + row * rowHeight + g.FontSize * 0.5f);
    }

    // Dear ImGui works out the hovered item while the items are being built, so a whole frame has
    // to run after the mouse has moved. The result is 0 when no item is under it.
    ImGuiID hoveredAt(ImVec2 position) {
        ImGui::GetIO().MousePos = position;
        frame();
        return ImGui::GetCurrentContext()->HoveredId;
    }

    // Label of the list entry shown in row `row`, or "" when the row is empty. An entry's
    // identifier comes from its name as it is, whatever the list shows of it.
    std::string labelInRow(int row) {
        const ImGuiID hovered = hoveredAt(rowCentre(list(), row));
        for (const BrowserEntry& entry : browser->entries) {
            // The NoKeepAlive variant computes the identifier without marking the item as alive,
            // so asking does not disturb the active item.
            if (hovered != 0 && list()->GetIDNoKeepAlive(idOf(entry.name).c_str()) == hovered) {
                return entry.label;
            }
        }
        return "";
    }

    // Dear ImGui restarts its hash at "###", so text put before it for display has no part in the
    // identifier.
    static std::string idOf(const fs::path& name) { return "###" + name.native(); }

    // Reads rows from the top down to the first empty one; the number of labels so far is the next
    // row to try. Rows have to be in view, since they are found by hovering.
    std::vector<std::string> shownLabels() {
        std::vector<std::string> labels;
        for (std::string label = labelInRow(0); !label.empty();
             label = labelInRow(int(labels.size()))) {
            labels.push_back(label);
        }
        return labels;
    }

    ImVec2 entryPosition(const std::string& label) {
        for (int row = 0; row < 20; ++row) {
            if (labelInRow(row) == label) {
                return rowCentre(list(), row);
            }
        }
        // ADD_FAILURE does not end the test, so a position outside the dialog is returned and a
        // click that follows hits nothing in it.
        ADD_FAILURE() << label << " is not shown";
        return ImVec2(-1.0f, -1.0f);
    }

    // Slides the mouse along a line of the dialog until the item `id` is under it.
    ImVec2 findOnLine(float y, ImGuiID id) {
        // Every step costs a frame, up to 350 for a dialog 700 pixels wide. The position returned
        // lies at the left edge of the item.
        for (float x = dialog()->Pos.x; x < dialog()->Pos.x + dialog()->Size.x; x += 2.0f) {
            if (hoveredAt(ImVec2(x, y)) == id) {
                return ImVec2(x, y);
            }
        }
        ADD_FAILURE() << "item not found on the line at y = " << y;
        return ImVec2(-1.0f, -1.0f);
    }

    float directoryBarY() const {
        return dialog()->DC.CursorStartPos.y + ImGui::GetCurrentContext()->FontSize * 0.5f + 3.0f;
    }

    // Measured from the lower edge of the list, so the list must have been laid out before.
    float bottomLineY() const {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return list()->Pos.y + list()->Size.y + g.Style.ItemSpacing.y + g.FontSize * 0.5f + 3.0f;
    }

    ImVec2 dialogItem(float y, const char* label) {
        return findOnLine(y, dialog()->GetIDNoKeepAlive(label));
    }

    // Path segment k of the directory bar (each sits in an ID scope of its index).
    ImVec2 pathButton(int k, const fs::path& element) {
        // Repeats by hand what the dialog does with a pushed ID: the index is hashed first, and
        // the result seeds the hash of the label.
        const ImGuiID scope = dialog()->GetIDNoKeepAlive(k);
        return findOnLine(directoryBarY(), ImHashStr(idOf(element).c_str(), 0, scope));
    }

    // The button is down for exactly one frame. The release is only noted here and reaches Dear
    // ImGui with the next frame the caller runs.
    void press(ImVec2 position) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
    }

    // A click, then enough idle frames that the next click is not a double click.
    void click(ImVec2 position) {
        hoveredAt(position);
        press(position);
        for (int i = 0; i < 30; ++i) {
            frame();
        }
    }

    // Runs up to the frame of the second press, so the caller sees the state right after the
    // pass that handled the double click.
    void doubleClickUpToSecondPress(ImVec2 position) {
        hoveredAt(position);
        press(position);
        // Delivers the release between the two presses; without it the button would seem to be
        // held down and there would be no second click.
        frame();
        press(position);
    }

    fs::path root;
    std::unique_ptr<FileBrowser> browser;
};

TEST_F(FileBrowserDialogTest, DoubleClickOnAFileConfirmsItInThatPass) {
    openDialog();
    doubleClickUpToSecondPress(entryPosition("[F] b.obj"));
    // No frame has run since the second press, so the confirmation and the closing must both come
    // from the pass that saw it.
    EXPECT_TRUE(browser->hasSelected());
    EXPECT_EQ(browser->getSelected(), root / "b.obj");
    EXPECT_FALSE(dialogIsOpen());
    EXPECT_FALSE(browser->openRequested);
}

TEST_F(FileBrowserDialogTest, OpensAsTitledModalAndShowsDirectoriesAndMatchingFiles) {
    frame();
    EXPECT_FALSE(dialogIsOpen()) << "closed until open is called";
    openDialog();
    EXPECT_TRUE(dialog()->Flags & ImGuiWindowFlags_Modal);
    EXPECT_EQ(dialog()->Size.x, 700.0f);
    EXPECT_EQ(dialog()->Size.y, 450.0f);
    // Dear ImGui shows just the part of a name before "##"; the rest serves to tell identifiers
    // apart.
    EXPECT_EQ(browser->popupId.substr(0, browser->popupId.find("##")), "Open Line-Data File");
    EXPECT_EQ(shownLabels(),
              (std::vector<std::string>{"[D] ..", "[D] sub", "[F] a.obj", "[F] b.obj"}));

    // Changed while the dialog is open, so the frames run by shownLabels must already list by the
    // new filters.
    browser->setTypeFilters({});
    EXPECT_EQ(shownLabels(), (std::vector<std::string>{"[D] ..", "[D] sub", "[F] a.obj",
                                                       "[F] b.obj", "[F] notes.txt"}))
        << "names beginning with $ stay hidden without filters too";
}

TEST_F(FileBrowserDialogTest, SingleClickSelectsFilesOnly) {
    openDialog();
    click(entryPosition("[F] a.obj"));
    EXPECT_EQ(browser->selection, std::set<fs::path>{"a.obj"});
    // A click on a directory neither enters it nor takes the place of the selected file.
    click(entryPosition("[D] sub"));
    EXPECT_EQ(browser->selection, std::set<fs::path>{"a.obj"});
    EXPECT_EQ(browser->currentDirectory, root);
    // Selecting is not confirming: hasSelected stays false until ok, a double click or the gamepad
    // confirms.
    EXPECT_FALSE(browser->hasSelected());
    EXPECT_TRUE(dialogIsOpen());
}

TEST_F(FileBrowserDialogTest, DoubleClickOnADirectoryEntersItAndDotDotLeavesIt) {
    openDialog();
    click(entryPosition("[F] a.obj"));
    doubleClickUpToSecondPress(entryPosition("[D] sub"));
    EXPECT_EQ(browser->currentDirectory, root / "sub");
    // The selection holds bare names such as "a.obj", which would mean other files in the new
    // directory.
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_FALSE(browser->hasSelected());
    EXPECT_TRUE(dialogIsOpen());

    // Delivers the pending release and lets the double click time run out, so that the next press
    // counts as a first one.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    doubleClickUpToSecondPress(entryPosition("[D] .."));
    EXPECT_EQ(browser->currentDirectory, root);
    EXPECT_TRUE(dialogIsOpen());
}

TEST_F(FileBrowserDialogTest, OkConfirmsOnlyWithASelectionAndCancelKeepsIt) {
    openDialog();
    // The blanks belong to the label, and so to the identifier. The position stays valid for the
    // later click because the layout does not change in between.
    const ImVec2 ok = dialogItem(bottomLineY(), " ok ");
    click(ok);
    EXPECT_TRUE(dialogIsOpen()) << "ok without a selection does nothing";
    EXPECT_FALSE(browser->hasSelected());

    click(entryPosition("[F] a.obj"));
    click(ok);
    EXPECT_FALSE(dialogIsOpen());
    EXPECT_TRUE(browser->hasSelected());
    EXPECT_EQ(browser->getSelected(), root / "a.obj");

    openDialog();
    click(entryPosition("[F] b.obj"));
    click(dialogItem(bottomLineY(), "cancel"));
    EXPECT_FALSE(dialogIsOpen());
    // The confirmation of a.obj held before the dialog was opened again; after cancel it must be
    // gone, although b.obj stays selected.
    EXPECT_FALSE(browser->hasSelected());
    EXPECT_EQ(browser->selection, std::set<fs::path>{"b.obj"});
}

TEST_F(FileBrowserDialogTest, PathButtonsStartAtTheRoot) {
    browser->setDirectory(root / "sub");
    openDialog();
    // Segment 0 is "/", so the last element of root has the index count - 1:
    // /tmp/filumen-dialog-ab12cd has 3 elements, and its button is number 2.
    const int rootSegment = static_cast<int>(std::distance(root.begin(), root.end())) - 1;
    click(pathButton(rootSegment, root.filename()));
    EXPECT_EQ(browser->currentDirectory, root);

    click(pathButton(0, "/"));
    EXPECT_EQ(browser->currentDirectory, fs::path("/"));
    EXPECT_TRUE(dialogIsOpen());
}

TEST_F(FileBrowserDialogTest, RefreshDropsVanishedSelectionsAndSurvivesARemovedDirectory) {
    fs::create_directory(root / "sub" / "deep");
    std::ofstream(root / "sub" / "x.obj") << "\n";
    std::ofstream(root / "sub" / "y.obj") << "\n";
    browser->setDirectory(root / "sub");
    openDialog();
    click(entryPosition("[F] x.obj"));
    // The selected file vanishes and a new one appears behind the browser's back, so one refresh
    // has to handle both.
    fs::remove(root / "sub" / "x.obj");
    std::ofstream(root / "sub" / "z.obj") << "\n";

    const ImVec2 refresh = dialogItem(directoryBarY(), "*");
    click(refresh);
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_EQ(shownLabels(),
              (std::vector<std::string>{"[D] ..", "[D] deep", "[F] y.obj", "[F] z.obj"}));

    fs::remove_all(root / "sub");
    click(refresh);
    EXPECT_TRUE(dialogIsOpen());
    // rfind from position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(browser->statusText.rfind("error: ", 0), 0u) << browser->statusText;
    EXPECT_EQ(shownLabels(), std::vector<std::string>{"[D] .."});
    // The way out must work even though the directory being left no longer exists.
    doubleClickUpToSecondPress(entryPosition("[D] .."));
    EXPECT_EQ(browser->currentDirectory, root);
}

TEST_F(FileBrowserDialogTest, GamepadActivateOverAFileConfirmsIt) {
    ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui reads gamepad navigation only when both flags are set: one is the user's wish,
    // the other the backend's word that a gamepad is there.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    openDialog();
    // The mouse alone points out the file; it is never clicked, so selecting and confirming both
    // come from the one activation.
    hoveredAt(entryPosition("[F] a.obj"));
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    frame();
    EXPECT_TRUE(browser->hasSelected());
    EXPECT_EQ(browser->getSelected(), root / "a.obj");
    EXPECT_FALSE(dialogIsOpen());
}

TEST_F(FileBrowserDialogTest, FilterSelectorSwitchesTheShownFilesAndKeepsTheSelection) {
    // The capitals check that extensions match regardless of case: this filter has to show
    // notes.txt.
    browser->setTypeFilters({".obj", ".TXT"});
    openDialog();
    click(entryPosition("[F] a.obj"));
    click(dialogItem(bottomLineY(), "##type_filters"));
    ASSERT_NE(openCombo(), nullptr);
    click(rowCentre(openCombo(), 1));
    EXPECT_EQ(browser->typeFilterIndex, 1u);
    EXPECT_EQ(shownLabels(), (std::vector<std::string>{"[D] ..", "[D] sub", "[F] notes.txt"}));
    // a.obj is no longer listed under the new filter but is still the selected file.
    EXPECT_EQ(browser->getSelected(), root / "a.obj");
}

TEST_F(FileBrowserDialogTest, PlaceSelectorGoesToTheHomeDirectory) {
    const char* savedHome = getenv("HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = savedHome != nullptr ? savedHome : "";
    setenv("HOME", (root / "sub").c_str(), 1);
    openDialog();
    click(dialogItem(directoryBarY(), "##select_place"));
    // HOME is put back before the first ASSERT, which could leave the test early and pass the
    // changed value on to later tests. By now the selector has been opened with it.
    savedHome != nullptr ? setenv("HOME", saved.c_str(), 1) : unsetenv("HOME");
    ASSERT_NE(openCombo(), nullptr);
    ASSERT_GE(browser->places.size(), 2u);
    EXPECT_EQ(browser->places[1].directory, root / "sub");
    // Hovering checks that the second row of the combo really is the home directory before it is
    // clicked.
    EXPECT_EQ(hoveredAt(rowCentre(openCombo(), 1)),
              openCombo()->GetIDNoKeepAlive(idOf(root / "sub").c_str()));
    click(rowCentre(openCombo(), 1));
    EXPECT_EQ(browser->currentDirectory, root / "sub");
    EXPECT_TRUE(dialogIsOpen());
}

// Nothing the dialog lays out may reach past its right edge.
TEST_F(FileBrowserDialogTest, StatusLineWrapsInsideTheDialog) {
    // A link to itself cannot be resolved, which gives the listing an entry it has to leave out
    // and report as "not listed".
    fs::create_symlink("loop", root / "loop");
    // One word of 200 characters offers no blank to break at, so wrapping by words alone would not
    // keep it inside the dialog.
    const std::string missing(200, 'x');
    openDialog();
    // As a click on a path button or a place would.
    browser->setDirectory(root / missing);
    frame();
    frame();
    const std::string status = browser->statusLine();
    ASSERT_NE(status.find(missing), std::string::npos) << status;
    ASSERT_NE(status.find("not listed"), std::string::npos) << status;
    const std::string shown = drawnText(dialog());
    // Wrapping adds line breaks inside the text, so both sides are compared without blanks.
    EXPECT_NE(withoutBlanks(shown).find(withoutBlanks(status)), std::string::npos) << shown;
    EXPECT_LE(dialog()->DC.CursorMaxPos.x, dialog()->WorkRect.Max.x);
    // The failed change of directory leaves the old listing in place, without the unresolvable
    // link.
    EXPECT_EQ(shownLabels(),
              (std::vector<std::string>{"[D] ..", "[D] sub", "[F] a.obj", "[F] b.obj"}));
    // However many lines the status takes, the list and the ok button must still be usable.
    click(entryPosition("[F] a.obj"));
    click(dialogItem(bottomLineY(), " ok "));
    EXPECT_TRUE(browser->hasSelected());
}

// U+FFFD, which the default font draws as '?', stands for the byte that is not UTF-8; a name too
// wide for the list loses its middle. Names that look alike stay apart.
TEST_F(FileBrowserDialogTest, ListShowsNamesAsValidTextAndElidesWideOnes) {
    // Two names that differ in one byte which is not valid UTF-8, so both are shown as the same
    // text.
    for (const char* name : {"caf\xE9.obj", "caf\xE8.obj"}) {
        touch(name);
    }
    // 251 characters and the extension make 255, the longest name common file systems allow.
    touch(std::string(251, 'n') + ".obj");
    openDialog();
    frame();
    const std::string shown = drawnText(list());
    const std::regex expected(
        "\\[D\\] \\.\\.\n\\[D\\] sub\n\\[F\\] a\\.obj\n\\[F\\] b\\.obj\n"
        "\\[F\\] caf\\?\\.obj\n\\[F\\] caf\\?\\.obj\n\\[F\\] n+\\.\\.\\.n+\\.obj\n");
    EXPECT_TRUE(std::regex_match(shown, expected)) << shown;
    EXPECT_LE(list()->DC.CursorMaxPos.x, list()->WorkRect.Max.x);

    // Picked by row, since a search by label would stop at the first of the two equal ones. 0xE8
    // sorts before 0xE9, so row 4 holds the former and row 5 the latter.
    doubleClickUpToSecondPress(rowCentre(list(), 5));
    EXPECT_TRUE(browser->hasSelected());
    EXPECT_EQ(browser->getSelected(), root / "caf\xE9.obj");
}

TEST_F(FileBrowserDialogTest, PathButtonsOfLongNamesLeaveRoomForTheRefreshButton) {
    const fs::path longName(std::string(255, 'd'));
    fs::create_directories(root / "caf\xE9" / longName / "sub");
    browser->setDirectory(root / "caf\xE9" / longName / "sub");
    openDialog();
    // Checks the right edge of everything laid out, with a name in the path that is far wider than
    // the dialog when drawn in full.
    EXPECT_LE(dialog()->DC.CursorMaxPos.x, dialog()->WorkRect.Max.x);
    const std::string shown = drawnText(dialog());
    EXPECT_TRUE(std::regex_search(shown, std::regex("caf\\? +d+\\.\\.\\.d+ +sub +\\*\n"))) << shown;
    // Finding the button by hovering proves that it can be reached, not merely that it was drawn.
    click(dialogItem(directoryBarY(), "*"));

    // Two segments past the last one of root: with 3 elements in root, that one is 2, the caf
    // directory 3 and the long name 4.
    const int longSegment = static_cast<int>(std::distance(root.begin(), root.end())) + 1;
    // The button is found by the full name although it shows an elided one, and it must lead to
    // the real directory.
    click(pathButton(longSegment, longName));
    EXPECT_EQ(browser->currentDirectory, root / "caf\xE9" / longName);
}

}  // namespace
