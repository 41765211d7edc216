// A folder of the job's own in the temporary folder, readable by this user alone (mode 0700): every
// intermediate file of the job and every file its tools write lies there, and it is the working
// folder of those tools. Nobody else reads the job's files or plants a link under their names. It is
// made at the first need and goes, with everything in it, when the job ends.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace clipora {

class JobFolder {
public:
    explicit JobFolder(std::function<std::uint32_t()> counterStart) : CounterStart(std::move(counterStart)) {}
    ~JobFolder() { Remove(); }
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    // The folder, ending in "/"; throws TempFileError when it cannot be made.
    QString Path();
    // The tools' working folder: the job's own, or the root when none can be made.
    QString WorkingFolder();
    // A free name for an intermediate file in the folder (MakeTempFileName); throws TempFileError.
    QString TempPath(const QString& name);
    // Whether `path` lies in the folder, links resolved.
    bool Holds(const QString& path) const;
    // The folder goes with everything in it; the next need makes a new one.
    void Remove();

private:
    std::function<std::uint32_t()> CounterStart;
    QString Made;
};

}  // namespace clipora
