package android.servicemenu;

// Test-only stand-in for the application's class: the 23 natives that the
// bridge registers, with the application's types.
public class CITTest {
    static {
        System.loadLibrary("merrow");
    }

    public native int native_Init();
    public native int native_Fini();
    public native int native_AudioLoopTest(int type, int value);
    public native int native_AudioLoopgsmTest(int type, int value);
    public native int native_SetBackLight(int level);
    public native int native_AdjustTP();
    public native int native_SetVibratorOn();
    public native int native_SetVibratorOff();
    public native int native_SetKeyboardLight(int value);
    public native int native_SetBatteryLight(int colour, int mode, int onSeconds, int offSeconds);
    public native int native_SetFlashLight(int value);
    public native long native_MemoryDDRTest(long size);
    public native int native_GetNandMaker(byte[] maker);
    public native int native_onOpenWifiTest();
    public native int native_onSendWifiTest(int channel, byte[] first, byte[] second);
    public native int native_onReceiveWifiTest(byte[] first, byte[] second);
    public native int native_onUpdateWifiTest(byte[] result);
    public native int native_onCloseWifiTest();
    public native int native_SetMusicLight(int value);
    public native void native_usbchange(int target);
    public native void native_modemreset(int on);
    public native void native_downloadmodereset(int enter);
    public native String native_getsprscmversion();
}
