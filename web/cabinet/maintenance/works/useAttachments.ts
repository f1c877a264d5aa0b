// Report attachments of a maintenance record: the shared attachments hook with the record's context.
import { useAttachments as useRecordAttachments } from '../../../core/attachments';

export { attachmentFailedText, sizeLabel, type Attachments } from '../../../core/attachments';

export const useAttachments = () => useRecordAttachments('maintenance');
