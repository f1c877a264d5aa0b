// The web client's side of the desktop program.
export { isDesktopShell, useDesktopShell } from './shell';
export { loadShellBridge, type ShellBridge } from './bridge';
export { DesktopUpdateDialog, type DesktopUpdateDialogProps } from './update/DesktopUpdateDialog';
export { VersionNote } from './VersionNote';
export { webPushSupported } from './webPush';
