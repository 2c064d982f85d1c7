#pragma once
// The command line's own texts, by number in the language tables (lang/*.txt). Where a step
// or a verdict reads the same in a terminal as in the wizard, the wizard's text is used.

#include <cstdint>

namespace qarvel::cli {

enum CliText : uint32_t {
    // Secrets.
    kSecretsUnreadable = 920010,
    kSecretsNotAFile = 920011,
    kSecretsReadableByOthers = 920012,
    kSecretsNotOwned = 920013,
    kSecretsTooLarge = 920014,
    kSecretsBadLine = 920015,
    kSecretsUnknownName = 920016,
    kSecretsRepeated = 920017,
    kSecretAsOption = 920018,
    kWanPasswordMissing = 920019,
    kAskWanPassword = 920020,
    kAskWirelessKey = 920021,
    kAskNeedsTerminal = 920022,
    kAskRouterPassword = 40011,

    // Input rules beyond the fields' own.
    kNotForType = 920030,
    kNotForProviderAddress = 920031,
    kChannelRule = 920032,
    kChannelNotOffered = 920033,
    kTypeNotFound = 920034,
    kUsage = 920035,

    // What failed, said for a terminal.
    kCliNoPcAddress = 920040,
    kCliRouterNotFound = 920041,
    kCliLoginRefused = 920042,
    kCliNoDhcpServer = 920043,
    kCliOfferSwitch = 920044,
    kCliSwitchRefused = 920045,
    kCliStoreNoRouter = 920046,
    kCliStoreRefused = 920047,
    kCliStoreNoRestart = 920048,
    kCliDhcpProbeFailed = 920049,
    kCliStatusUnreadable = 920050,
    kCliInternalFault = 920051,

    // Labels and values of the reports.
    kAdapter = 920060,
    kPcAddress = 920061,
    kAddressing = 920062,
    kAutomatic = 920063,
    kFixed = 920064,
    kRouterAddress = 920065,
    kWebPort = 920066,
    kLogin = 920067,
    kLoginNone = 920068,
    kLoginHttpAuth = 920069,
    kLoginPage = 920070,
    kUnknown = 920071,
    kReachesRouter = 920072,
    kYes = 920073,
    kNo = 920074,
    kInternetLink = 920075,
    kLinkUp = 920076,
    kLinkDown = 920077,
    kConnectionType = 920078,
    kWanAddress = 920079,
    kDnsServers = 920080,
    kKeyHidden = 920081,
    kSsid = 50011,
    kChannel = 50012,
    kSecurity = 50013,
    kKey = 50014,
    kSubnetMask = 80007,
    kGateway = 80008,

    // Setup.
    kSetUpAndWorking = 920090,
    kSetUpNotTested = 920091,
    kWirelessSettings = 920092,
    kKeptAsTheyWere = 920093,
    kWanTest = 920094,
    kPassed = 920095,
    kFailed = 920096,
    kSkipped = 920097,
    kReadingWireless = 50005,

    // Diagnose.
    kThisComputer = 920100,
    kRouterLogin = 920101,
    kWorks = 920102,
    kBroken = 920103,
    kNotChecked = 920104,
    kBreaksAt = 920105,
    kAllLinksWork = 920106,
    kWebHostUnreachable = 920107,
    kCheckingChain = 920108,
    kRunningConnectionTest = 920109,
    kReadingStatus = 920110,

    // A run cut short, and output that cannot be written.
    kStoppedNothingChanged = 920111,
    kStoppedAfterSending = 920112,
    kStoppedRestarting = 920113,
    kStoppedTesting = 920114,
    kCannotWriteOutput = 920115,

    // The read-back after a setup.
    kConfirmed = 920116,
    kReadBackHeading = 920117,

    // Why the switch to automatic addressing did not happen.
    kCliSwitchNoLease = 920118,
    kCliSwitchNoNetworkManager = 920119,
    kCliSwitchNotAuthorised = 920120,
    kCliSwitchProfileUnchangeable = 920121,

    // A word where a command should be that is none.
    kNotUnderstood = 920122,
    kNotUnderstoodNearest = 920123,
    kSecretsInputUnreadable = 920124,
    kWifiKeyMissing = 920125,
    // --ask and a password the router refused: before asking again, and at the end.
    kPasswordRefusedTriesLeft = 920126,
    kLoginRefusedTyped = 920127,
    // A step the wizard words with the verdict it expects; the command says only the step.
    kCliCheckingDns = 920128,

    // The help.
    kHelpProgram = 920129,
    kHelpJson = 920130,
    kHelpPretty = 920131,
    kHelpSecretsFile = 920132,
    kHelpSecretsStdin = 920133,
    kHelpAsk = 920134,
    kHelpFind = 920135,
    kHelpStatus = 920136,
    kHelpShowSecrets = 920137,
    kHelpQr = 920138,
    kHelpSwitchAddressing = 920139,
    kHelpDiagnose = 920140,
    kHelpSetup = 920141,
    kHelpWan = 920142,
    kHelpWanField = 920143,
    kHelpIpMode = 920144,
    kHelpKeepWireless = 920145,
    kHelpSsid = 920146,
    kHelpChannel = 920147,
    kHelpSecurity = 920148,
    kHelpNoTest = 920149,
    kHelpHelp = 920150,
    kHelpVersion = 920151,
    kHelpUsage = 920152,
    kHelpOptionsWord = 920153,
    kHelpCommandWord = 920154,
    kHelpOptionsGroup = 920155,
    kHelpCommandsGroup = 920156,
    kHelpExcludes = 920157,
    kHelpGlobalOptions = 920158,
    kHelpRouterEncoding = 920159,
    kUnknownEncoding = 920160,   // %1 the name given
    kRouterSsidRefused = 920161,
    kRouterKeyRefused = 920162,
    kStoppedSendingPart = 920163,
    kStoppedSendingPartAdvice = 920164,
    kCliSwitchStopped = 920165,
    kCliSwitchNotPutBack = 920166,       // %1 addresses before, %2 now
    kCliSwitchNetworkManagerStopped = 920167,

    // Watching the chain over time, and its history.
    kHelpMonitor = 920168,
    kHelpHistory = 920169,
    kHelpInterval = 920170,
    kHelpDuration = 920171,
    kHelpKeepDays = 920172,
    kHelpSince = 920173,
    kHelpCsv = 920174,
    kLinkDownLine = 920175,        // %1 time, %2 link, %3 cause
    kLinkBackLine = 920176,        // %1 time, %2 link
    kMonitorBusy = 920177,
    kHistoryUnavailable = 920178,  // %1 why
    kHistoryMovedAside = 920179,   // %1 where it lies now
    kNoOutages = 920180,
    kOutageLine = 920181,          // %1 start, %2 end, %3 length, %4 link, %5 cause
    kWanNotWatched = 920182,
    kBadSpan = 920183,             // %1 what was given
    kLinkFiguresLine = 920184,     // %1 link, %2 availability, %3 median, %4 95th percentile
    kOutageLasts = 920185,
    kOutagesHeading = 920186,
    kMonitorStoppedEnd = 920187,
    kLinkAvailabilityLine = 920188,  // %1 link, %2 availability (a link without round trips)
    kWanUnreadableLine = 920189,     // %1 time
    kHistoryNotWritten = 920190,     // %1 why
    kHistoryWrittenAgain = 920191,
    kHelpRemember = 920192,
    kPasswordRemembered = 920193,
    kPasswordNotRemembered = 920194,  // %1 why
    kOtherMakeOverUpnp = 920195,          // %1 the router's address
    kOtherMakeWithoutUpnp = 920196,       // %1 the router's address
    kOtherMakeIntervalTooShort = 920197,  // %1 the router's address
    kOptionMissing = 920198,              // the option refused is the one missing
    kHelpSetupSecrets = 920199,           // how setup takes the Wi-Fi key and the passwords
    // What the option parser finds wrong, in the user's language.
    kCommandMissing = 920200,    // %1 the commands
    kOptionsExclude = 920201,    // %1, %2 two options
    kOptionNeedsValue = 920202,  // %1 the option
    kValueNotOneOf = 920203,     // %1 the value, %2 the values it may take
    kNotWholeNumberIn = 920204,  // %1 the value, %2 and %3 the lowest and highest
    kNotUnderstoodHere = 920205, // %1 the option, or the parser's own words
};

}  // namespace qarvel::cli
