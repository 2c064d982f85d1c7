#pragma once
// The wizard's pages by name: the steps of the setup flow, which the window shows as pages and
// the navigation table leads between.

namespace qarvel {

enum class PageId {
    Welcome,
    SetupType,
    Advanced,
    Connectivity,
    WLan,
    DetectWan,
    SelectEthernetWan,
    StaticWan,
    PPPoEWan,
    PPTPWan,
    L2TPWan,
    BigPondWan,
    Store,
    TestWan,
    Finish,
    Count
};

}  // namespace qarvel
