#pragma once

// Which job the idle rule steps.
enum EJobCode
{
    kJobNone = 0,
    kJobSectorDirectory = 1,
    kJobIndustryDirectory = 2,
    kJobSecurityDirectory = 3,
    kJobHeadlines = 4,
};

// The ten thread messages, as offsets from the first user message number.
enum EThreadMessage
{
    kMsgStartSectorDir = 0,
    kMsgViewSectors = 1,
    kMsgStartIndustryDir = 2,
    kMsgViewIndustries = 3,
    kMsgStartSecurityDir = 4,
    kMsgViewSecurities = 5,
    kMsgRun = 6,
    kMsgStop = 7,
    kMsgClearMainList = 8,
    kMsgPlaySound = 9,
};
