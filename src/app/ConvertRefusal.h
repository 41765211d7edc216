// The Convert click's refusals, in the order the user is told about them, over what the volumes
// said of the paths the click names. Whether a file or folder is there is asked beside the window
// (a stick or a share may not answer); the rules that need no volume are decided here at once, and
// a refusal is given as soon as every check before it has its answer.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace clipora {

// What a volume said of one path: no answer yet, the path is there (a file, or a folder, as asked),
// it is not, or its volume did not answer within its limit.
enum class PathAnswer { Awaited, There, Missing, Stalled };

// What the click holds, its edits trimmed.
struct ConvertChoice {
    bool LocalFiles = false;  // the Open choice is selected
    bool WebPages = false;    // the page choice is selected
    QStringList Files;        // ParseFileList of the Open edit
    QStringList Pages;        // ParseAddressList of the page edit
    QString Folder;           // the output folder
    QString Site;             // the site prefix, lower-case
};

// What the volumes said: of each of Files (for the Open choice) whether it is a file, of Folder
// whether it is a folder. An empty path is never asked.
struct PathAnswers {
    QList<PathAnswer> Files;
    PathAnswer Folder = PathAnswer::Awaited;
};

// The answers a click starts with: every path it names awaited.
PathAnswers AwaitedAnswers(const ConvertChoice& choice);

struct ConvertVerdict {
    enum class Kind {
        Waiting,    // a check before any refusal still has no answer
        Refused,    // Refusal says why, in a box
        Stalled,    // a volume a check needed did not answer: the job ends with its line
        Accepted,   // nothing refuses; the installed files are checked last, by the window
    };
    Kind What = Kind::Waiting;
    QString Refusal;
};

ConvertVerdict JudgeConvert(const ConvertChoice& choice, const PathAnswers& answers);

}  // namespace clipora
