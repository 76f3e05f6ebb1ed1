/*
 * Compares each file named in the digest table with the digest recorded for it and keeps the
 * outcome in three globals: the message to show, the flag that stops saving, and whether the box
 * was shown. buildDataFileDigestTable() has to run before checkDataFilesAtStartup(), because an
 * empty table passes. Failures go through fail(), so message and flag change together.
 */
#include "services/data/DataFileCheck.h"

#include "engine/core/base/MessageBox.h"
#include "services/digest/DigestHasher.h"
#include "services/digest/HashError.h"

#include <cstdio>
#include <utility>

namespace {

const char* const initialMessage = "Files have been modified. Progress is not saved.";

// The digests of the data folder's definition files, written at build time by tools/datadigests.
const std::vector<std::pair<std::string, std::string>> recordedDigests = {
#include "services/data/DataFileDigestList.inc"
};

bool fail(const std::string& message) {
    dataCheckMessage = message;
    saveCorrupted = true;
    return false;
}

// The first root under which the file opens for reading, or "" when none.
std::string findUnderRoots(const std::string& name) {
    // Order matters: a copy under an earlier root hides one under a later root, even if only the
    // later one would match.
    for (const std::string& root : resourceSearchRoots()) {
        std::string path = root + name;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fclose(file);
            return path;
        }
    }
    return {};
}

} // namespace

std::string dataCheckMessage = initialMessage;
bool saveCorrupted = false;
bool dataErrorBoxShown = false;

std::map<std::string, std::string>& dataFileDigests() {
    static std::map<std::string, std::string> table;
    return table;
}

void buildDataFileDigestTable() {
    dataFileDigests() = {recordedDigests.begin(), recordedDigests.end()};
}

std::vector<std::string>& resourceSearchRoots() {
    static std::vector<std::string> roots = {"Resources/", "../../Resources/"};
    return roots;
}

bool verifyDataFiles(DigestHasher& hasher) {
    for (const auto& [name, expected] : dataFileDigests()) {
        const std::string notFound = "File: " + name + " not found. Progress is not saved.";
        std::string path = findUnderRoots(name);
        if (path.empty())
            return fail(notFound);
        std::string digest;
        try {
            // hashFile() opens the path anew, so the file can still fail here after
            // findUnderRoots() opened it; that gets the same message as a missing file.
            digest = hasher.hashFile(path);
        } catch (const HashError&) {
            return fail(notFound);
        }
        if (digest != expected)
            return fail("File: " + name + " has been modified. Progress is not saved.");
    }
    return true;
}

void showDataErrorBoxOnce() {
    if (dataErrorBoxShown)
        return;
    dataErrorBoxShown = true;
    engine::showMessageBox("Quillow", dataCheckMessage.c_str(), engine::MessageBoxIcon::Error);
}

bool checkDataFilesAtStartup(DigestHasher& hasher) {
    // A failure in the first run skips the second, so the box shows the message of the first file
    // that failed.
    bool passed = verifyDataFiles(hasher) && verifyDataFiles(hasher);
    if (!passed)
        showDataErrorBoxOnce();
    return passed;
}

void resetDataFileCheck() {
    dataCheckMessage = initialMessage;
    saveCorrupted = false;
    dataErrorBoxShown = false;
    resourceSearchRoots() = {"Resources/", "../../Resources/"};
    dataFileDigests().clear();
}
