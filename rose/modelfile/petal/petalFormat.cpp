/*
 * Puts loading and saving of petal files behind the ModelFormat interface. A save first checks
 * that the path suits the model, then gathers the contents, writes them, marks the model as saved
 * and returns the names written.
 */
#include "rose/modelfile/petal/petalFormat.h"

#include "rose/standin/modelFormat.h"
#include "rose/standin/modelFileIo.h"
#include "rose/modelfile/petal/petalLoad.h"
#include "rose/modelfile/petal/petalSave.h"
#include "rose/modelfile/petal/petalSaveTargets.h"
#include "rose/modelfile/petal/petalStore.h"
#include "rose/standin/standin.h"

namespace standin::petal {

namespace {

// A unit opened alone: .cat or .sub.
bool isUnitFile(const std::string& path)
{
    const std::string extension = detail::extensionOf(path);
    return extension == "cat" || extension == "sub";
}

class PetalFormat : public detail::ModelFormat {
public:
    std::unique_ptr<detail::Model> load(const std::string& path) const override { return loadPetalModel(path); }

    std::vector<std::string> save(const detail::Model& model, const std::string& path) const override
    {
        // Null when the model stores no ModelFiles; it then counts as a whole model.
        const auto* files = dynamic_cast<const ModelFiles*>(model.stored.get());
        const bool unitAlone = files && (files->logicalUnitAlone || files->componentUnitAlone);
        // Refuses both mismatches: a unit opened alone to x.mdl, and a whole model to x.cat.
        if (isUnitFile(path) != unitAlone)
            throw ModelFileError("cannot save model file " + detail::shownPath(path) + ": " +
                                 (unitAlone ? "a unit opened alone is saved as a unit (.cat, .sub)"
                                            : "a whole model is saved as a Rose model file (.mdl); .cat and .sub "
                                              "files hold one unit"));
        const std::string absolute = detail::absolutePath(path);
        const std::vector<detail::FileContent> contents = petalFilesToWrite(model, absolute);
        detail::writeWholeFiles(contents);
        // Comes after the write, so an exception while writing does not leave the model marked as
        // saved.
        markSaved(model, absolute);
        std::vector<std::string> written;
        for (const detail::FileContent& file : contents)
            written.push_back(shownBeside(path, absolute, file.path));
        return written;
    }
};

}  // namespace

const detail::ModelFormat& format()
{
    // One shared object, whose address isRoseFile compares to recognise the format.
    static const PetalFormat petal;
    return petal;
}

}  // namespace standin::petal
