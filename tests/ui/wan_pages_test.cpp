// The WAN type selection page and every WAN settings page, offscreen: what each field
// accepts, what it stores, the label colours and the page texts.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/controls/auto_width_combo_box.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/text.h"
#include "pages/select_ethernet_wan_page.h"
#include "pages/wan_settings_pages.h"
#include "router/settings.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

const QColor kRed(200, 0, 0), kBlack(0, 0, 0);

class WanPages : public test::GuiTest {
  protected:
    void Show(PageId id) {
        if (!m_sheet) m_sheet = OpenSheet();
        m_sheet->SetActivePage(m_sheet->Page(id));
        m_page = m_sheet->PageAs<CPspWanSettings>(id);
    }
    void TearDown() override {
        m_sheet.reset();
        GuiTest::TearDown();
    }
    QLineEdit* Edit(int id) const { return m_page->Control<QLineEdit>(id); }
    QColor Colour(int id) const { return m_page->Control<CStaticText>(id)->TextColor(); }
    QString Message() const { return m_page->Control<CStaticText>(m_page->Spec().message)->text(); }
    void Type(const std::vector<std::pair<int, QString>>& values) {
        for (const auto& [id, text] : values) Edit(id)->setText(text);
    }
    void Next() { QTest::mouseClick(m_sheet->Button(kCmdNext), Qt::LeftButton); }

    std::unique_ptr<CPshMain> m_sheet;
    CPspWanSettings* m_page = nullptr;
};

// A value longer than the router's field is refused in words, not cut and stored as if typed:
// the PPPoE password holds 64 characters, the BigPond server name 21.
TEST_F(WanPages, TooLongIsRefusedNotCut) {
    struct Case {
        PageId page;
        int label, edit;
        QString value;
        int holds;
    } cases[] = {
        {PageId::PPPoEWan, kAccountPasswordLabel, kAccountPassword, QString(70, 'p'), 64},
        {PageId::BigPondWan, kAccountThirdLabel, kAccountThird, "login-server.bigpond.example", 21},
    };
    for (const Case& c : cases) {
        Show(c.page);
        Type({{kAccountUser, "me@isp"}, {kAccountPassword, "pw"}});
        // The field takes one more than fits (a longer paste is cut there), so that the refusal
        // shows.
        Edit(c.edit)->setText(c.value);
        EXPECT_EQ(Edit(c.edit)->text().size(), std::min<qsizetype>(c.value.size(), c.holds + 1));
        Next();
        EXPECT_EQ(m_sheet->GetActivePage(), m_page) << "refused: the page stays";
        EXPECT_EQ(Colour(c.label), kRed);
        const QString why = Text(910023).replace("%1", QString::number(c.holds));
        EXPECT_EQ(m_page->Control<CStaticText>(c.label)->toolTip(), why);
        EXPECT_EQ(Edit(c.edit)->accessibleDescription(), why);
        EXPECT_EQ(m_sheet->focusWidget(), Edit(c.edit)) << "the keyboard goes to the field to correct";
        // What fits passes.
        Edit(c.edit)->setText(c.value.left(c.holds));
        Next();
        EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::Store));
    }
}

TEST_F(WanPages, StaticIp) {
    using S = CPspStaticWan;
    struct Case {
        QString address, mask, gateway, dns1, dns2;
        std::vector<int> red;
    } cases[] = {
        {" 203.0.113.7 ", "255.255.255.0", "203.0.113.1", "192.0.2.1", "", {}},
        {"203.0.113.7", "0.0.0.0", "203.0.113.7", "192.0.2.1", "192.0.2.2", {}},
        {"203.0.113.7", "255.0.255.0", "203.0.113.1", "", "", {S::kMaskLabel, S::kDns1Label}},
        {"", "", "", "", "", {S::kAddressLabel, S::kMaskLabel, S::kGatewayLabel, S::kDns1Label}},
        {"203.0.113.256",
         "255.255.255.0",
         "203.0.113.1",
         "192.0.2.1",
         "x",
         {S::kAddressLabel, S::kDns2Label}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + "/" + c.mask.toStdString());
        Show(PageId::StaticWan);
        EXPECT_EQ(g_settings.wanType, kWanStatic);
        EXPECT_EQ(Message(), Text(80004));
        EXPECT_EQ(m_page->Control<CStaticText>(S::kNote)->text(), Text(80011) + ":");
        Type({{S::kAddress, c.address},
              {S::kMask, c.mask},
              {S::kGateway, c.gateway},
              {S::kDns1, c.dns1},
              {S::kDns2, c.dns2}});
        Next();
        // Valid: on to the store page; not: the page stays.
        EXPECT_EQ(m_sheet->GetActivePage(),
                  c.red.empty() ? m_sheet->Page(PageId::Store) : m_sheet->Page(PageId::StaticWan));
        for (int label :
             {S::kAddressLabel, S::kMaskLabel, S::kGatewayLabel, S::kDns1Label, S::kDns2Label}) {
            const bool red = std::find(c.red.begin(), c.red.end(), label) != c.red.end();
            EXPECT_EQ(Colour(label), red ? kRed : kBlack) << label;
        }
        EXPECT_EQ(Message(), c.red.empty() ? Text(80004) : Text(80005));
        // Trimmed and written back; stored whether valid or not.
        EXPECT_EQ(Edit(S::kAddress)->text(), c.address.trimmed());
        EXPECT_EQ(g_settings.staticWan.ipAddress.view(), c.address.trimmed().toStdString());
        EXPECT_EQ(g_settings.staticWan.dns2.view(), c.dns2.toStdString());
    }
    // Back to the type page and in again: the values of the last Next come back, in black.
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::SelectEthernetWan));
    Show(PageId::StaticWan);
    EXPECT_EQ(Edit(S::kAddress)->text(), "203.0.113.256");
    EXPECT_EQ(Edit(S::kDns2)->text(), "x");
    EXPECT_EQ(Colour(S::kAddressLabel), kBlack);
}

TEST_F(WanPages, PppoeAndBigPond) {
    struct Page {
        PageId id;
        int32_t wanType;
        uint32_t error;
        PppoeWanSettings* pppoe;  // the group that PPPoE fills; BigPond's is checked by text
    } pages[] = {{PageId::PPPoEWan, kWanPppoe, 90005, &g_settings.pppoeWan},
                 {PageId::BigPondWan, kWanBigPond, 125005, nullptr}};
    struct Case {
        QString user, password, third;
        bool userValid, passwordValid;
    } cases[] = {
        {"me@isp", "pw", "", true, true},
        {"  with spaces  ", "p w", "svc", true, true},
        {"tab\there", "pw", "", false, true},
        {"me", "", "", true, false},
    };
    for (const auto& page : pages) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.user.toStdString());
            Show(page.id);
            EXPECT_EQ(g_settings.wanType, page.wanType);
            Type(
                {{kAccountUser, c.user}, {kAccountPassword, c.password}, {kAccountThird, c.third}});
            EXPECT_EQ(m_page->ValidateAndStore(), c.userValid && c.passwordValid);
            EXPECT_EQ(Colour(kAccountUserLabel), c.userValid ? kBlack : kRed);
            EXPECT_EQ(Colour(kAccountPasswordLabel), c.passwordValid ? kBlack : kRed);
            EXPECT_EQ(Colour(kAccountThirdLabel), kBlack);
            if (!c.passwordValid) {
                EXPECT_EQ(Message(), Text(page.error));
            }
            EXPECT_EQ(Edit(kAccountUser)->text(), c.user);  // never trimmed
            if (page.pppoe) {
                EXPECT_EQ(page.pppoe->userName.view(), c.user.toStdString());
            } else {
                EXPECT_EQ(g_settings.bigPondWan.userName.view(), c.user.toStdString());
            }
            EXPECT_EQ(Edit(kAccountPassword)->echoMode(), QLineEdit::Password);
        }
    }
    // An imported account is shown on entry; only looking at the page sets the type.
    g_settings.pppoeWan = {"imported@isp", "", "isp-svc"};
    SetWanType(g_settings, kWanDynamic);
    Show(PageId::PPPoEWan);
    EXPECT_EQ(Edit(kAccountUser)->text(), "imported@isp");
    EXPECT_EQ(Edit(kAccountThird)->text(), "isp-svc");
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(g_settings.wanType, kWanPppoe);
}

TEST_F(WanPages, PptpAndL2tp) {
    struct Page {
        PageId id;
        int32_t wanType;
        int mode, address, mask, gateway, server, user, password, serverLabel;
        bool emptiesOnFixed;
        TunnelWanSettings* group;
    } pages[] = {
        {PageId::PPTPWan, kWanPptp, CPspPPTPWan::kMode, CPspPPTPWan::kAddress, CPspPPTPWan::kMask,
         CPspPPTPWan::kGateway, CPspPPTPWan::kServer, CPspPPTPWan::kUser, CPspPPTPWan::kPassword,
         CPspPPTPWan::kServerLabel, true, &g_settings.pptpWan},
        {PageId::L2TPWan, kWanL2tp, CPspL2TPWan::kMode, CPspL2TPWan::kAddress, CPspL2TPWan::kMask,
         CPspL2TPWan::kGateway, CPspL2TPWan::kServer, CPspL2TPWan::kUser, CPspL2TPWan::kPassword,
         CPspL2TPWan::kServerLabel, false, &g_settings.l2tpWan},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(static_cast<int>(p.id));
        p.group->userName = "imported";  // an import is not shown: the page opens empty
        Show(p.id);
        EXPECT_EQ(g_settings.wanType, p.wanType);
        auto* list = m_page->Control<CAutoWidthComboBox>(p.mode);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_TRUE(Edit(p.user)->text().isEmpty());

        // Index 0 and a host name: the three addresses are "0.0.0.0" and pass.
        list->setCurrentIndex(0);
        emit list->activated(0);
        EXPECT_FALSE(Edit(p.address)->isEnabled());
        Type({{p.server, "vpn.example.net"}, {p.user, "   "}, {p.password, "pw"}});
        EXPECT_TRUE(m_page->ValidateAndStore());
        EXPECT_EQ(p.group->ipAddress.view(), "0.0.0.0");
        EXPECT_EQ(p.group->subnetMask.view(), "0.0.0.0");
        EXPECT_EQ(p.group->gateway.view(), "0.0.0.0");
        EXPECT_EQ(p.group->userName.view(), "   ");

        // Back to index 1: PPTP empties the three fields, L2TP keeps them.
        list->setCurrentIndex(1);
        emit list->activated(1);
        EXPECT_TRUE(Edit(p.address)->isEnabled());
        EXPECT_EQ(Edit(p.address)->text(), p.emptiesOnFixed ? "" : "0.0.0.0");
        EXPECT_EQ(m_page->ValidateAndStore(), !p.emptiesOnFixed);

        // The server rule.
        Type({{p.address, "10.0.0.2"}, {p.mask, "255.0.0.0"}, {p.gateway, "10.0.0.1"}});
        const std::pair<const char*, bool> servers[] = {
            {"vpn..example", false}, {".example.net", false}, {"example.net.", false},
            {"localhost", false},    {"203.0.113.5", true},   {"vpn.example", true}};
        for (const auto& [server, ok] : servers) {
            Edit(p.server)->setText(server);
            EXPECT_EQ(m_page->ValidateAndStore(), ok) << server;
            EXPECT_EQ(Colour(p.serverLabel), ok ? kBlack : kRed) << server;
        }
        // The opened list is at least as wide as its widest text plus a scroll bar.
        const QFontMetrics metrics(list->font());
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
        list->showPopup();
        EXPECT_GE(list->view()->width(),
                  widest + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        list->hidePopup();
    }
}

// Coming back to a tunnel page in the same run (Back, or Re-Setting) finds what was typed
// there, the address by the provider included, not an empty page.
TEST_F(WanPages, TunnelPagesKeepWhatWasTypedForTheRun) {
    using P = CPspPPTPWan;
    Show(PageId::PPTPWan);
    auto* list = m_page->Control<CAutoWidthComboBox>(P::kMode);
    list->setCurrentIndex(0);
    emit list->activated(0);
    Type({{P::kServer, "vpn.example.net"}, {P::kUser, "bob"}, {P::kPassword, "secret"}});
    Next();
    ASSERT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::Store));

    Show(PageId::PPTPWan);
    EXPECT_EQ(Edit(P::kServer)->text(), "vpn.example.net");
    EXPECT_EQ(Edit(P::kUser)->text(), "bob");
    EXPECT_EQ(Edit(P::kPassword)->text(), "secret");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(Edit(P::kAddress)->text(), "0.0.0.0");
    EXPECT_FALSE(Edit(P::kAddress)->isEnabled());
    Next();
    EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::Store));
}

TEST_F(WanPages, TypeSelection) {
    m_sheet = OpenSheet();
    auto* select = m_sheet->PageAs<CPspSelectEthernetWan>(PageId::SelectEthernetWan);
    // The types of the template keep their buttons' ids, passing over its hidden one.
    using E = CPspSelectEthernetWan;
    const std::pair<int32_t, int> ids[] = {{kWanDynamic, E::kDynamic}, {kWanStatic, E::kStatic},
                                           {kWanPppoe, E::kPppoe},     {kWanPptp, E::kPptp},
                                           {kWanL2tp, E::kL2tp},       {kWanBigPond, E::kBigPond}};
    for (const auto& [code, id] : ids) EXPECT_EQ(E::ButtonOf(code), id) << code;
    EXPECT_EQ(E::ButtonOf(kWanNone), 0);
    for (const WanTypeRow& type : WanTypes()) EXPECT_NE(E::ButtonOf(type.code), 0) << type.name;
    std::vector<std::pair<int, PageId>> buttons;
    for (const WanTypeRow& type : WanTypes())
        if (!type.fields.empty()) buttons.emplace_back(E::ButtonOf(type.code), type.page);
    for (const auto& [button, page] : buttons) {
        m_sheet->SetActivePage(select);
        EXPECT_FALSE(m_sheet->Button(kCmdNext)->isEnabled());
        QTest::keyClick(m_sheet.get(), Qt::Key_Return);  // Enter does not move the wizard
        EXPECT_EQ(m_sheet->GetActivePage(), select);
        SetWanType(g_settings, kWanNone);
        QTest::mouseClick(select->Control<CImageButton>(button), Qt::LeftButton);
        EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(page)) << button;
    }
    // Dynamic IP writes its type and goes on to the store page.
    m_sheet->SetActivePage(select);
    SetWanType(g_settings, kWanPptp);
    QTest::mouseClick(select->Control<CImageButton>(CPspSelectEthernetWan::kDynamic),
                      Qt::LeftButton);
    EXPECT_EQ(g_settings.wanType, kWanDynamic);
    EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::Store));
    // Back goes to the wireless page.
    m_sheet->SetActivePage(select);
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(m_sheet->GetActivePage(), m_sheet->Page(PageId::WLan));
}

}  // namespace

int main(int argc, char** argv) {
    return qarvel::test::RunGuiTests(argc, argv);
}
