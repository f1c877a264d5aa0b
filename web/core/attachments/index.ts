// Files attached to a record while it is written, uploaded before the record is saved.
export {
  AttachmentsFailed,
  attachmentFailedText,
  maxAttachmentSize,
  sizeLabel,
  useAttachments,
  type Attachment,
  type Attachments,
} from './useAttachments';
