// qarvel-cli find: the PC's addressing and the router, found as the connectivity page finds it.

#include "cli/commands.h"

#include "cli/cli_texts.h"
#include "router/discovery.h"
#include "setup/connectivity.h"
#include "setup/pc_address.h"
#include "setup/router_search.h"

namespace qarvel::cli {

namespace {

// kValueTexts in human_report.cpp matches these words exactly to print them in the user's
// language, so a word changed here has to change there too.
std::string_view LoginStyleName(LoginStyle style) {
    switch (style) {
        case LoginStyle::Open:
            return "none";
        case LoginStyle::HttpAuth:
            return "http-auth";
        case LoginStyle::LoginPage:
            return "login-page";
        case LoginStyle::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace

Outcome RunFind(CommandContext& context) {
    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    Step(context, qarvel::kReadingPcAddress);
    PcAddressReading pc;
    if (!ReadPcAddress(pc, kPcAddressTries)) return Failed(qarvel::kNoPcAddress);
    // The address goes into the settings before the search and the reachability test, which are
    // both handed those settings.
    StorePcAddress(settings, pc);
    data["pc"] = PcJson(settings, pc.dhcpEnabled);

    // From here on a failure carries data along, so the PC's addressing is told even when no
    // router was found; the return above has nothing to tell yet.
    switch (SearchRouter(settings, PcRouterSearch(), [&] { Step(context, kLookingForRouter); })) {
        case RouterSearchResult::NotPermitted:
            return Failed(kNoNetworkPermission, data);
        case RouterSearchResult::NotFound:
            return Failed(qarvel::kRouterNotFound, data,
                          {.failure = RouterFailure::NoAnswerToSearch});
        case RouterSearchResult::Found:
            break;
    }
    const bool direct = ReachesRouterDirectly(settings, pc.dhcpEnabled);
    data["pc"]["reaches_router_directly"] = direct;
    Json router = RouterJson(settings);
    // A router the PC cannot reach directly is not asked: its answer would not come.
    const LoginStyle style = direct
                                 ? AskLoginStyle(settings.routerAddress.str(), settings.routerPort)
                                 : LoginStyle::Unknown;
    // "unknown" also stands for a router that was not asked; reaches_router_directly is false in
    // that case.
    router["login"] = std::string(LoginStyleName(style));
    data["router"] = std::move(router);
    return Done(std::move(data));
}

}  // namespace qarvel::cli
