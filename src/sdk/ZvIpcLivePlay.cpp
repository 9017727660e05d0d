#include "sdk/ZvIpcLivePlay.h"

int Zv_IpcClient_LivePlay(int /*handle*/, const unsigned char* /*playParam*/,
                          Zv_IpcClient_PictureCallback /*callback*/, void* /*user*/)
{
    return -1;
}

int Zv_IpcClient_StopLivePlay(int /*handle*/)
{
    return -1;
}
