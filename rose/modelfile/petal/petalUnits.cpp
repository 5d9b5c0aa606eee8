/*
 * Makes a path from a unit's written file name, then looks for that path on disk. unitPath works
 * on the text alone: it swaps a leading variable for its folder and joins the remaining names with
 * "/". findUnitFile tries the result as it stands, then walks it from the top, taking the entry on
 * disk that differs only in case where a name is not there. Failures come back as text in problem,
 * with the path left empty.
 */
#include "rose/modelfile/petal/petalUnits.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/ftools.h"

#include <cstdlib>
#include <vector>

namespace standin::petal {

namespace {

// A variable's name ends at the first other character, so "$CURDIR\Plan.cat" gives CURDIR.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Windows-1252 letters compared as Windows compares file names: A-Z and
// the accented capitals as their small forms.
char folded(char c)
{
    // char may be signed; without the cast the accented letters would be negative and miss the
    // range below.
    const unsigned char u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign and has no small form; 0xC4 becomes 0xE4.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    return c;
}

bool sameWithoutCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of folder named name without regard to case, empty when there
// is none or more than one, or the folder cannot be listed.
std::string entryWithoutCase(const std::string& folder, const std::string& name)
{
    std::vector<std::string> entries;
    fileSystem().listDirectory(folder.empty() ? std::string(".") : folder, entries);
    std::string found;
    for (const std::string& entry : entries) {
        if (sameWithoutCase(entry, name)) {
            // Two entries that both match leave the choice open, so neither is taken.
            if (!found.empty())
                return {};
            found = entry;
        }
    }
    return found;
}

// A leading or doubled separator gives an empty part, which both callers skip.
std::vector<std::string> parts(const std::string& path)
{
    std::vector<std::string> result;
    std::string part;
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            result.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    result.push_back(part);
    return result;
}

}  // namespace

bool environmentVariable(const std::string& name, std::string* value)
{
    const char* raw = std::getenv(name.c_str());
    if (!raw)
        return false;
#ifdef _WIN32
    *value = raw;
#else
    if (!utf8ToCp1252(raw, *value))
        *value = raw;
#endif
    return true;
}

std::string unitPath(const std::string& fileName, const std::string& modelFolder, std::string* variable,
                     std::string* problem, const VariableLookup& lookup)
{
    std::string rest = fileName;
    std::string base = modelFolder;
    variable->clear();
    if (!rest.empty() && rest[0] == '$') {
        std::size_t end = 1;
        while (end < rest.size() && isNameChar(rest[end]))
            ++end;
        const std::string name = rest.substr(1, end - 1);
        *variable = "$" + name;
        // CURDIR is not looked up: base already holds the model file's folder.
        if (name != "CURDIR" && !lookup(name, &base)) {
            *problem = "the path-map variable " + cp1252ToUtf8(*variable) + " is not set";
            return {};
        }
        rest = rest.substr(end);
    } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\' || (rest.size() > 1 && rest[1] == ':'))) {
        base.clear();
    }
    // With the folder "/m", "$CURDIR\Plan\Bauten.cat" leaves the rest "\Plan\Bauten.cat" and gives
    // "/m/Plan/Bauten.cat"; ".." stays as written.
    std::string path = base;
    for (const std::string& part : parts(rest)) {
        if (part.empty() || part == ".")
            continue;
        path = joined(path, part);
    }
    // The loop dropped the leading separator of an absolute name, so it is put back here.
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\') && base.empty())
        path = "/" + path;
    return path;
}

UnitLocation findUnitFile(const std::string& fileName, const std::string& modelFolder, const VariableLookup& lookup)
{
    UnitLocation where;
    where.expected = unitPath(fileName, modelFolder, &where.variable, &where.problem, lookup);
    if (where.expected.empty()) {
        if (where.problem.empty())
            where.problem = "the file name is empty";
        return where;
    }
    if (ftools::exists(where.expected) && !ftools::isDirectory(where.expected)) {
        where.path = where.expected;
        return where;
    }
    // Folder by folder, each name as it is or else without regard to case.
    const bool absolute = where.expected[0] == '/';
    std::string path = absolute ? "/" : "";
    for (const std::string& part : parts(where.expected)) {
        if (part.empty())
            continue;
        std::string next = joined(path, part);
        // An exact name wins over one in another case. For "/m/Plan/a.cat" with only "plan" on
        // disk the walk goes on in "/m/plan"; a choice once made is not taken back.
        if (!ftools::exists(next)) {
            const std::string entry = entryWithoutCase(path, part);
            if (entry.empty()) {
                where.problem = "there is no file \"" + cp1252ToUtf8(where.expected) + "\"";
                if (!where.variable.empty())
                    where.problem += " (by " + cp1252ToUtf8(where.variable) + ")";
                return where;
            }
            next = joined(path, entry);
        }
        path = next;
    }
    // Reached also when the exact path is a folder: an empty name in "/m" gives "/m" itself.
    if (ftools::isDirectory(path)) {
        where.problem = "\"" + cp1252ToUtf8(where.expected) + "\" is a folder";
        return where;
    }
    where.path = path;
    return where;
}

}  // namespace standin::petal
