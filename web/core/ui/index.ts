// The visual foundation of every screen. Import components from here.
export { Badge, Counter, counterText, type BadgeProps, type BadgeTone, type CounterProps } from './Badge';
export { BrandMark } from './BrandMark';
export { Button, buttonClassName, type ButtonProps, type ButtonSize, type ButtonVariant } from './Button';
export { Checkbox, type CheckboxProps, type CheckedState } from './Checkbox';
export { CodeInput, type CodeInputHandle, type CodeInputProps } from './CodeInput';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { cx } from './cx';
export { Dialog, DialogClose, type DialogProps } from './Dialog';
export { Divider } from './Divider';
export { DropdownMenu, type DropdownMenuProps, type MenuEntry } from './DropdownMenu';
export { EmptyState, type EmptyStateProps } from './EmptyState';
export { ErrorState, InlineError, type FailedCallProps } from './ErrorState';
export { FieldNote } from './Field';
export { IconButton, type IconButtonProps } from './IconButton';
export { ImageViewer, type ImageViewerProps, type ViewerImage } from './ImageViewer';
export * from './icons';
export { ProgressBar, type ProgressBarProps } from './ProgressBar';
export { QrCode, qrPath, type QrCodeProps, type QrErrorLevel } from './QrCode';
export { Select, type SelectOption, type SelectProps } from './Select';
export { Skeleton, type SkeletonProps } from './Skeleton';
export { Spinner, type SpinnerProps } from './Spinner';
export { Switch, type SwitchProps } from './Switch';
export { Tabs, type TabItem, type TabsProps } from './Tabs';
export { TextField, type TextFieldProps } from './TextField';
export { applyTheme, effectiveTheme, type ThemeChoice } from './theme';
export {
  toast,
  toastStore,
  type ToastAction,
  type ToastCloseReason,
  type ToastOptions,
  type ToastTone,
} from './toast';
export { ToastProvider } from './Toast';
export {
  commitPendingUndo,
  hasPendingUndo,
  undoToast,
  useCommitUndoOnClose,
  type UndoToastOptions,
} from './undoToast';
export { Tooltip, type TooltipProps } from './Tooltip';
export { VisuallyHidden } from './VisuallyHidden';
export { useDialogAction, type DialogAction } from './useDialogAction';
