/*
 * Hands the converter an image decoder whose real work sits in a library opened at run time. The
 * first input to be decoded starts the search, and its outcome, found or not, serves every later
 * call. Each call turns the function's flag and two out parameters into no value, a failure or a
 * picture.
 */
#include "convert/imagemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

// The module's function, or why there is none; looked for once per process.
struct LoadedModule {
    DecodeImageFunction decode = nullptr;
    QString error;
};

const LoadedModule &loadedModule() {
    static const LoadedModule module = [] {
        LoadedModule loaded;
        const QString dir = QCoreApplication::applicationDirPath();
        // Beside the program in the build, in the package's library folder once installed.
        const QStringList places{QDir(dir).filePath(QLatin1String(kImageModuleName)),
                                 QDir(dir).filePath(QStringLiteral(KVQ_MODULE_FROM_BIN "/") +
                                                    QLatin1String(kImageModuleName))};
        for (const QString &place : places) {
            // QLibrary leaves a loaded library in memory when this object goes out of scope, so
            // the function pointer stays valid after the return.
            QLibrary library(place);
            if (library.load()) {
                loaded.decode =
                    reinterpret_cast<DecodeImageFunction>(library.resolve(kImageModuleSymbol));
                if (loaded.decode)
                    return loaded;
            }
            // A later place overwrites this, so the message shown is about the last one tried.
            loaded.error = library.errorString();
        }
        return loaded;
    }();
    return module;
}

} // namespace

ImageDecoder moduleImageDecoder() {
    return [](const QByteArray &bytes, Color background) -> std::optional<Result<Canvas>> {
        const LoadedModule &module = loadedModule();
        if (!module.decode)
            return Result<Canvas>(Failure{QStringLiteral("画像を読むためのモジュールを読み込め"
                                                         "ませんでした（%1）。")
                                              .arg(module.error)});
        Canvas picture;
        QString error;
        if (!module.decode(bytes, background, &picture, &error))
            return std::nullopt;
        if (!error.isEmpty())
            return Result<Canvas>(Failure{error});
        return Result<Canvas>(std::move(picture));
    };
}
