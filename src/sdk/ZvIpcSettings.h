#pragma once

// The settings calls of the camera library: each reads or writes one record of a camera's settings,
// takes the handle first and returns 0 on success. The record layouts are this library's own.

struct Zv_Ipc_AudioConfig
{
    int enabled;
    int encoding;
    int sampleRate;
    int inputType;
    int inputVolume;
    int outputVolume;
};

struct Zv_Ipc_audio_options
{
    int encodings;   // bit i: encoding i offered
    int sampleRates; // bit i: sample rate i offered
    int maxVolume;
};

struct Zv_Ipc_SystemDate
{
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int timeZone;
    int ntpEnabled;
    char ntpServer[64];
};

struct Zv_Ipc_DDNS
{
    int enabled;
    int provider;
    char host[128];
    char user[64];
    char password[64];
};

struct Zv_Ipc_ImagingConfig
{
    int powerFrequency;
    int mirror;
    int flip;
    int wdr;
    int dayNight; // IR-cut mode: 0 auto, 1 day, 2 night, 3 by schedule
    int irCut;
    int rotation; // 0, 90, 180 or 270 degrees
    int iricrDayHour;
    int iricrDayMinute;
    int iricrNightHour;
    int iricrNightMinute;
    int d2nSensitivity;
    int n2dSensitivity;
};

struct Zv_Ipc_ImagingSettings
{
    int brightness;
    int contrast;
    int saturation;
    int sharpness;
    int hue;
    int noiseReduction; // 0 off, 1 on
    int dnrLevel;       // the level of the 2D or 3D noise reduction
};

struct Zv_Ipc_EnhancementConfig
{
    int whiteBalanceMode; // 0 auto, 1 manual, 2 incandescent, 3 warm light, 4 natural, 5 fluorescent, 6
                          // schedule
    int redGain;
    int blueGain;
    int noiseReduction;
    int defog;     // digital anti-fog: 0 off, 1 on
    int backlight; // 0 off, 1 BLC, 2 WDR, 3 HLC
    int blcRegion; // 0 centre, 1 customised
    int wdrLevel;
    int wdrStartHour;
    int wdrStartMinute;
    int wdrEndHour;
    int wdrEndMinute;
    int hlcLevel;
    int smartIr;
    int defogIntensity;
    int stabilisation;
    int reduceStuttering;
    int antiFlickerLevel;
    int deblur;
    int deblurLevel;
    int digitalMode; // 0 general, 1 enhanced
};

// The white-balance modes of a week: one time slot a day, times in minutes after midnight.
struct Zv_Ipc_WhitebalanceSchedule
{
    int enabled;
    int dayEnabled[7]; // Monday first
    int dayStart[7];
    int dayEnd[7];
    int dayMode[7]; // the white-balance mode inside the slot (as whiteBalanceMode, without schedule)
};

struct Zv_Ipc_PTZOSD
{
    int enabled;
    int position;
};

struct Zv_Ipc_FisheyeVideoConfig
{
    int mountMode;
    int displayMode;
    int width;
    int height;
    int frameRate;
    int bitrate;
};

struct Zv_Ipc_OSD
{
    int textEnabled;
    char text[128];
    int textPosition;
    int dateTimeEnabled;
    int dateTimePosition;
    int dateTimeFormat;
    int fontSize;
};

int Zv_Ipc_HasAudioInterface(int handle); // non-zero when the camera has audio
int Zv_Ipc_GetAudioConfig(int handle, Zv_Ipc_AudioConfig* config);
int Zv_Ipc_SetAudioConfig(int handle, const Zv_Ipc_AudioConfig* config);
int Zv_Ipc_GetAudioOptions(int handle, Zv_Ipc_audio_options* options);

int Zv_Ipc_GetSystemDate(int handle, Zv_Ipc_SystemDate* date);
int Zv_Ipc_SetSystemDate(int handle, const Zv_Ipc_SystemDate* date);
int Zv_Ipc_SetDeviceName(int handle, const char* name);

int Zv_Ipc_GetPortInfo(int handle, int* httpPort, int* rtspPort);
int Zv_Ipc_SetPortInfo(int handle, int httpPort, int rtspPort);
int Zv_Ipc_GetDDNS(int handle, Zv_Ipc_DDNS* ddns);
int Zv_Ipc_SetDDNS(int handle, const Zv_Ipc_DDNS* ddns);
int Zv_Ipc_IsUpnpEnable(int handle); // non-zero when UPnP is on
int Zv_Ipc_SetUpnpEnable(int handle, int enable);
int Zv_Ipc_GetUpnpPortMapping(int handle, int* mapping);
int Zv_Ipc_SetUpnpPortMapping(int handle, int mapping);

int Zv_Ipc_GetImagingConfig(int handle, Zv_Ipc_ImagingConfig* config);
int Zv_Ipc_SetImagingConfig(int handle, const Zv_Ipc_ImagingConfig* config);
int Zv_Ipc_GetImagingSettings(int handle, Zv_Ipc_ImagingSettings* settings);
int Zv_Ipc_SetImagingSettings(int handle, const Zv_Ipc_ImagingSettings* settings);
int Zv_Ipc_GetEnhancementConfig(int handle, Zv_Ipc_EnhancementConfig* config);
int Zv_Ipc_SetEnhancementConfig(int handle, const Zv_Ipc_EnhancementConfig* config);
int Zv_Ipc_GetWhitebalanceSchedule(int handle, Zv_Ipc_WhitebalanceSchedule* schedule);
int Zv_Ipc_SetWhitebalanceSchedule(int handle, const Zv_Ipc_WhitebalanceSchedule* schedule);

int Zv_Ipc_GetPTZOSD(int handle, Zv_Ipc_PTZOSD* osd);
int Zv_Ipc_GetFisheyeVideoConfig(int handle, Zv_Ipc_FisheyeVideoConfig* config);
int Zv_Ipc_SetFisheyeVideoConfig(int handle, const Zv_Ipc_FisheyeVideoConfig* config);
int Zv_Ipc_GetOSD(int handle, Zv_Ipc_OSD* osd);
int Zv_Ipc_SetOSD(int handle, const Zv_Ipc_OSD* osd);
int Zv_Ipc_GetOSD_ForOldVer(int handle, Zv_Ipc_OSD* osd);
int Zv_Ipc_SetOSD_ForOldVer(int handle, const Zv_Ipc_OSD* osd);
int Zv_Ipc_GetVideoFrameRate(int handle, int stream, int* maxFrameRate);
