#pragma once
// The file-open dialog: a modal window that picks one existing file. This header is the model
// (shown directory, listing, type filters, selection, open and confirm requests); it holds no
// GL or Dear ImGui code, so tests use it without a display. The display pass, FileBrowser::display,
// lives in ui/FileBrowserDialog.cpp and is drawn with Dear ImGui.
//
// Paths are POSIX paths, whose names are bytes that need not be UTF-8; every text meant to be
// shown (labels, status text, place labels) is valid UTF-8 (see ui/DisplayName.h), while names and
// paths keep their bytes. File-system errors never leave the browser: they become the status text
// ("error: " and the standard library's description, or "unknown error").

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One line of the listing.
struct BrowserEntry {
    bool isDirectory = false;         // true for directories and for the ".." entry
    std::filesystem::path name;       // file name without its directory; ".." for entry 0
    std::string label;                // "[D] " or "[F] " followed by validUtf8(name); "[D] .."
                                      // for entry 0
    std::filesystem::path extension;  // name.extension(): ".obj" for scan.obj, ".gz" for
                                      // a.tar.gz; empty for "..", "README" and ".obj"
};

// A directory the place selector offers (the counterpart of a drive letter).
struct Place {
    std::filesystem::path directory;  // absolute
    std::string label;                // "/" for the root, "~" for the home directory, else the
                                      // volume's file name as valid UTF-8
};

class FileBrowser {
public:
    // Lists defaultDirectory. When it cannot be listed the browser still comes up: the status
    // text tells why and the listing holds only the ".." entry. Never throws a file-system error.
    explicit FileBrowser(const std::filesystem::path& defaultDirectory);
    // popupId carries the instance's address, so an instance must not be copied.
    FileBrowser(const FileBrowser&) = delete;
    FileBrowser& operator=(const FileBrowser&) = delete;

    // title = the given title; popupId = title + "##filebrowser_" + instance number.
    void setTitle(const std::string& newTitle);
    // Lowercases the filters (ASCII letters only) and drops repeats, keeping the first
    // occurrence's position; typeFilterIndex becomes 0. Listing and selection are unchanged.
    void setTypeFilters(const std::vector<std::string>& filters);
    // True when there is no active filter (no filters, or typeFilterIndex out of range), or when
    // the extension, lowercased, equals the active filter or one of its ';'-separated parts (the
    // filter ".obj;.vtk" shows both types). An empty extension matches no filter.
    bool matchesTypeFilter(const std::filesystem::path& extension) const;

    // Lists the shown directory afresh, clears the selection, confirmed and the status text and
    // asks the next display pass to open the dialog. A listing failure shows in the status text
    // and leaves only the ".." entry; the dialog still opens.
    void open();
    // The display pass: call once per frame between ImGui::NewFrame and ImGui::Render, whether or
    // not the dialog is open. Never throws a file-system error.
    void display();

    // True once the user confirmed a file; stays true until clearSelected or open.
    bool hasSelected() const;
    // currentDirectory joined with the first selected name, or currentDirectory itself when
    // nothing is selected. Always absolute.
    std::filesystem::path getSelected() const;
    // Clears the selection and confirmed.
    void clearSelected();

    // changeDirectory(directory, currentDirectory as it was before the call).
    bool setDirectory(const std::filesystem::path& directory);
    // Shows target; true on success. On failure the status text tells why and the browser falls
    // back to fallback, or to defaultDirectory when fallback fails or equals it. When even
    // defaultDirectory cannot be listed, currentDirectory is defaultDirectory, the listing holds
    // only "..", and the status text gives that last error. The selection is cleared in any case.
    bool changeDirectory(const std::filesystem::path& target,
                         const std::filesystem::path& fallback);
    // currentDirectory = the absolute, lexically normal form of directory (no "." or ".."
    // elements, no trailing separator); the selection is cleared and listDirectory runs.
    // Throws std::filesystem::filesystem_error: when the path cannot be made absolute nothing has
    // changed; when the listing fails currentDirectory already holds the new value.
    void applyDirectory(const std::filesystem::path& directory);
    // Rebuilds entries from currentDirectory: the ".." entry, then directories, then regular
    // files (symbolic links followed; broken links and other kinds of items left out), sorted by
    // sortKey. An item that cannot be examined (a symbolic-link loop, an item the user may not
    // examine) is left out as well and counted in skippedCount, so that the rest of the directory
    // stays reachable. Throws std::filesystem::filesystem_error when the directory cannot be
    // opened or read; entries then hold only the ".." entry and skippedCount is 0.
    void listDirectory();
    // The refresh button: lists the shown directory afresh and drops the selected names that are
    // no longer listed. A listing failure shows in the status text (entries: only "..").
    void refresh();

    // Rebuilds places from the account's home directory and /proc/self/mounts.
    void refreshPlaces();

    // What the dialog's status line shows: statusText, then, on a line of its own when items of
    // the listing were skipped, how many and why the first one was. Empty when there is neither.
    std::string statusLine() const;

    int32_t width = 700;  // size of the dialog when it is first shown, in pixels
    int32_t height = 450;
    std::filesystem::path defaultDirectory;  // the construction argument; last fallback
    std::string title;                       // "file browser" until setTitle
    std::string popupId;                     // the dialog's Dear ImGui identifier
    bool openRequested = false;            // set by open, cleared at the end of every display pass
    bool confirmed = false;                // the user confirmed a file
    std::string statusText;                // shown in the dialog's status line; empty for none
    // Items of the current listing that could not be examined, and "name (reason)" for the first
    // of them (empty when there is none). Set by every listing.
    uint32_t skippedCount = 0;
    std::string firstSkipped;
    std::vector<std::string> typeFilters;  // lowercase, distinct, e.g. ".obj"; may be empty
    uint32_t typeFilterIndex = 0;          // the active filter
    std::filesystem::path currentDirectory;     // absolute path of the shown directory
    std::vector<BrowserEntry> entries;          // listing of currentDirectory; entry 0 is ".."
    std::set<std::filesystem::path> selection;  // selected file names (not full paths)
    // Places the place selector offers: "/", the home directory and the mounted volumes of
    // mountedVolumes that can be entered, without repeats. Never empty ("/" comes first).
    std::vector<Place> places;

private:
    // Runs applyDirectory; on an exception puts its description into statusText and returns
    // false.
    bool tryApplyDirectory(const std::filesystem::path& directory);
    // Parts of the display pass (ui/FileBrowserDialog.cpp).
    void drawDialog();
    void drawDirectoryBar();
    void drawPlaceSelector();
    void drawPathButtons();
    // Returns the directory the user activated in the list, if any.
    std::optional<std::filesystem::path> drawList();
    // One row of the list, its label elided to labelWidth pixels; returns the directory the user
    // activated in it, if any.
    std::optional<std::filesystem::path> drawEntry(const BrowserEntry& entry, float labelWidth);
    void drawBottomLine();
    void drawTypeFilterSelector();
};

// Sort key of a listing entry: 0 for a directory or 1 for a file, then one number per byte of the
// name: 2c for the byte read as a signed char c, plus 65 for an uppercase ASCII letter, stored
// unsigned. Keys compare lexicographically: directories first, letters without regard to case
// with lowercase just before uppercase, bytes >= 0x80 after all ASCII.
std::vector<uint32_t> sortKey(const BrowserEntry& entry);

// Mount points of volumes a user would browse, from a table in the format of /proc/self/mounts
// (octal escapes such as \040 decoded): those under /media/, /mnt or /mnt/, and
// /run/media/<userName>/. In table order, without repeats; not checked for existence.
std::vector<std::filesystem::path> mountedVolumes(std::istream& mountTable,
                                                  const std::string& userName);

// The directory the process started in, or "/" when it cannot be determined (for example
// because it was removed).
std::filesystem::path startDirectory();

// The browser of the application, constructed on the working directory at program start.
extern FileBrowser fileBrowser;
