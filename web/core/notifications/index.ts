// Notices of the cabinet: sounds, the in-browser switch, call alerts and Web Push.
export { browserNotifyOn, browserSwitchKey, setBrowserNotify, switchIsOn } from './browserSwitch';
export { chime, chimeOnce, prepareChime, vetoChime } from './chime';
export { startIncomingCallAlert, startOutgoingRing, incomingCallTitle } from './callAlerts';
export { registerCabinetWorker } from './cabinetWorker';
export { playSound, unlockSoundsOnFirstGesture, type SoundName } from './sounds';
export { closeChatNotifications, pushAvailable, syncWebPush, activePushAccount } from './webPush';
export { listenPushOpen, openPushTarget, takePushQuery, type PushTarget } from './pushOpen';
