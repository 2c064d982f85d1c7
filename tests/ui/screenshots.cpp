// Renders the frame's pages and dialogs to PNG files, in English and Traditional Chinese:
//   qarvel-screenshots OUTPUT_FOLDER [--dark] [--suffix TEXT] [--only NAME,NAME...]
//                      [--languages en,zh-TW,es,de]
// --dark draws them in a dark desktop theme's palette; --suffix goes after each picture's name
// (en-store-dark.png); --only keeps the pictures of those names; --languages picks others than
// the default English and Traditional Chinese. scripts/screenshots makes the
// set in docs/screenshots. Runs on the offscreen platform; nothing is sent anywhere.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "advanced/advanced_page.h"
#include "advanced/history_dlg.h"
#include "advanced/ip_info_dlg.h"
#include "app/wizard_look.h"
#include "app/about_dlg.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "app/psh_main.h"
#include "app/psp_ex.h"
#include "app/text.h"
#include "app/wifi_code_dlg.h"
#include "app/window_picture.h"
#include "pages/wan_settings_pages.h"
#include "platform/language_module.h"
#include "program/page_set.h"
#include "router/settings.h"
#include "setup/wan_types.h"
#include "tests/support/gui_test.h"
#include "tests/support/lab.h"

using namespace qarvel;

namespace {

QString g_suffix;
QStringList g_only;

// prefix names the folder and the language (out/en-); name the picture.
void Save(QWidget* widget, const QString& prefix, const QString& name) {
    if (!g_only.isEmpty() && !g_only.contains(name)) return;
    SaveWindowPicture(widget, prefix + name + g_suffix + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    test::PrepareUiEnvironment();
    QApplication app(argc, argv);
    ApplyWizardLook();
    QString out = "docs/screenshots";
    QStringList tags = {"en", "zh-TW"};
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--dark") {
            QApplication::setPalette(test::DarkPalette());
        } else if (args[i] == "--suffix" && i + 1 < args.size()) {
            g_suffix = args[++i];
        } else if (args[i] == "--only" && i + 1 < args.size()) {
            g_only = args[++i].split(',');
        } else if (args[i] == "--languages" && i + 1 < args.size()) {
            tags = args[++i].split(',');
        } else if (args[i].startsWith("-")) {
            qCritical("unknown option %s", qPrintable(args[i]));
            return 2;
        } else {
            out = args[i];
        }
    }
    QDir().mkpath(out);
    ResetSettings();
    struct Language {
        int index;
        const char* tag;
    } languages[] = {{0, "en"}, {1, "zh-TW"}, {2, "es"}, {3, "de"}};
    for (const auto& language : languages) {
        if (!tags.contains(language.tag)) continue;
        if (!test::UseLanguage(language.index)) return 1;
        const QString prefix = out + "/" + language.tag + "-";
        {
            CPshMain sheet(BuildPageSet(g_settings));
            Save(&sheet, prefix, "welcome");
            sheet.SetActivePage(sheet.Page(PageId::SetupType));
            Save(&sheet, prefix, "setup-type");
            sheet.SetActivePage(sheet.Page(PageId::Finish));
            Save(&sheet, prefix, "finish");
            OnHelpCommand(&sheet);
            Save(g_pHelpDlg, prefix, "help");

            // The WAN pages need no router: the type choice, and each settings page, the
            // static one after a Next with bad entries.
            sheet.SetActivePage(sheet.Page(PageId::SelectEthernetWan));
            Save(&sheet, prefix, "wan-type");
            for (const WanTypeRow& type : WanTypes()) {
                if (type.fields.empty()) continue;
                sheet.SetActivePage(sheet.Page(type.page));
                Save(&sheet, prefix, QString::fromStdString("wan-" + std::string(type.name)));
            }
            auto* staticPage = sheet.Page(PageId::StaticWan);
            staticPage->Control<QLineEdit>(CPspStaticWan::kAddress)->setText("203.0.113.7");
            staticPage->Control<QLineEdit>(CPspStaticWan::kMask)->setText("255.0.255.0");
            sheet.PressNext();
            Save(&sheet, prefix, "wan-static-invalid");

            // The store page's summary of a PPPoE setup with a new wireless network, and the
            // WAN test page before its test.
            g_settings.storeWireless = g_settings.storeWan = 1;
            g_settings.wireless.ssid = "Qarvel Home";
            g_settings.wireless.channel = "6";
            g_settings.wireless.security = kSecurityWpa2Psk;
            SetWanType(g_settings, kWanPppoe);
            g_settings.pppoeWan = {"alice@isp", "pppoe-secret", ""};
            sheet.SetActivePage(sheet.Page(PageId::Store));
            Save(&sheet, prefix, "store");
            sheet.SetActivePage(sheet.Page(PageId::TestWan));
            Save(&sheet, prefix, "wan-test");
            // The finish page after a test over a private WAN address, with new wireless
            // settings; and the code that joins them from a phone, its key shown.
            g_settings.wanAddress = "10.0.0.2";
            g_settings.wireless.key = "a pass phrase";
            sheet.SetActivePage(sheet.Page(PageId::Finish));
            Save(&sheet, prefix, "finish-double-nat");
            {
                CWifiCodeDlg code(g_settings.wireless);
                code.OnShowKey();
                Save(&code, prefix, "wifi-code");
            }
            // Stored, but the down link left it unconfirmed, and the test skipped.
            g_settings.wanTestSkipped = 1;
            g_settings.storedUnconfirmed = 1;
            g_settings.notCheckedLabels = LoadText(90006) + ", " + LoadText(90007);
            sheet.SetActivePage(sheet.Page(PageId::Finish));
            Save(&sheet, prefix, "finish-unconfirmed");

            ResetSettings();
        }
        // The advanced page over a chain that breaks, with its cause and what to do; and over
        // a router of another make.
        for (const char* scenario : {"mtu-black-hole", "other-make"}) {
            if (!test::UseScenario(scenario)) return 1;
            CPshMain sheet(BuildPageSet(g_settings));
            sheet.SetActivePage(sheet.Page(PageId::Advanced));
            auto* refresh = sheet.Page(PageId::Advanced)->Control<QWidget>(CPspAdvanced::kRefresh);
            if (!QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, 60000)) return 1;
            Save(&sheet, prefix, QString("advanced-") + scenario);
            ResetSettings();
        }
        if (!test::UseScenario("dhcp-open")) return 1;
        {
            CAbout about;
            Save(&about, prefix, "version");
        }
        {
            CIpInfoDlg information;
            Save(&information, prefix, "pc-information");
        }
        {
            CHistoryDlg history(test::SampleHistoryFolder());
            Save(&history, prefix, "connection-history");
        }
        {
            LoadExitTexts();
            CMsgDlg question(Text(10010), Text(10011), 0x43, Text(10012), Text(10013), Text(10014));
            question.Prepare();
            Save(&question, prefix, "exit-question");
        }
        {
            // Run as root with nobody to open the router's page for.
            CMsgDlg address(Text(10009), Text(910021).replace("%s", "http://192.168.123.254"),
                            0x40);
            address.Prepare();
            Save(&address, prefix, "open-by-hand");
        }
        FreeLanguageModule();
    }
    return 0;
}
