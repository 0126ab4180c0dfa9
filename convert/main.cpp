// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "convert/commandline.h"
#include "files/filename.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    // Image plugins (GIF, JPEG) are found through the application; no display is needed.
    QCoreApplication app(argc, argv);
    // Names that are not UTF-8 (Shift_JIS names from old archives) are kept byte for byte.
    return runConverter(nativeArguments(argc, argv));
}
