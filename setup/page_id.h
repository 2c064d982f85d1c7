#pragma once
// The wizard's pages by name: the steps of the setup flow, which the window shows as pages and
// the navigation table (program/navigation.cpp) leads between, and what a page reports when it
// is left.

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

// How a page is left: by Next, by Back, or by a choice on the page itself.
enum class PageMove { Next, Back, Choice };

// What a page reports as it is left, where that decides where it leads.
enum class PageOutcome {
    Done,              // its work is done
    ChooseTypeMyself,  // the detection page's box: the user picks the WAN type
    GuidedSetup,       // the setup type page's two choices
    AdvancedMode,
    ReSetting,  // the store page's Re-Setting: back to change the settings
};

}  // namespace qarvel
