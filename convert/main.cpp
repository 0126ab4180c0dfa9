// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "convert/commandline.h"
#include "files/filename.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    // No display is needed. File names are taken as the bytes they are, UTF-8 or not.
    QCoreApplication app(argc, argv);
    return runConverter(nativeArguments(argc, argv));
}
