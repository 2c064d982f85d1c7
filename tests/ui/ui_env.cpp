/*
 * Gives a test process its own throwaway profile folder and loads texts by language index, so a
 * run does not touch the user's settings.
 */
#include "tests/ui/ui_env.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/page_template.h"
#include "platform/language_module.h"

namespace qarvel::test {

QString PrepareUiEnvironment() {
    // Static and built before the exit handler is registered, so it outlives that handler.
    static std::string folder;
    char pattern[] = "/tmp/qarvel-ui-XXXXXX";
    folder = mkdtemp(pattern);
    // The profile and the locks of one test binary go with it.
    std::atexit([] { std::filesystem::remove_all(folder); });
    // The 0 keeps a platform already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    QDir().mkpath(QString::fromStdString(folder + "/config"));
    return QString::fromStdString(folder);
}

bool UseLanguage(int language) {
    g_nLanguage = language;
    return LoadLanguageModule() != nullptr;
}

}  // namespace qarvel::test
