#pragma once

#include "convert/convert.h"

#include <QList>
#include <QString>
#include <QStringList>

// One input of a run and where its output goes.
struct PlannedOutput {
    QString input;
    QString target;            // empty: standard output
    bool inputExists = false;  // the input is there to be read (whatever it holds)
    bool replacesFile = false; // a regular file stands at the target: replaced only with --force
};

// Where a run's outputs go, by -o: beside each input, standard output, one file, or a folder.
struct OutputPlace {
    enum Kind { BesideInputs, StandardOutput, File, Folder };
    Kind kind = BesideInputs;
    QString path; // the file or the folder
};

// The place that -o names ("" none, "-", a file, or a folder: ending in "/" or one that exists).
OutputPlace outputPlaceOf(const QString &output);

// The output file of one input: beside it or in the folder, the input's name with the
// extension changed; the -o file itself. Names are kept as they are, bytes that are not UTF-8
// included.
QString outputNameFor(const QString &input, const OutputPlace &place, FileKind kind);

// Every output of the run, planned before anything is written. Files are compared as files
// (device and inode), so that names through symbolic links or "x/.." count as the place they
// lead to. The run is refused, with one line for each clash naming both sides, when an input is
// named twice, an output would be one of the run's inputs, or two outputs would be one file.
// An output that is the program's own standard output (-o /dev/stdout with standard output
// redirected to a file) goes to standard output.
Result<QList<PlannedOutput>> planRun(const QStringList &inputs, const OutputPlace &place,
                                     FileKind kind);

// Makes the folder and the folders on its way, by their native names.
Result<> makeFolder(const QString &path);
