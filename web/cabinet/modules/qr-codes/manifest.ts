// QR stickers for lifts. The address sits under the administration, whose right it needs.
import { defineArea } from '../../../core/cabinet/areas';

export const qrCodesArea = defineArea({
  name: 'qr-codes',
  pages: [{ path: '/cabinet/admin/qr-codes/', title: 'QR-коды' }],
});
