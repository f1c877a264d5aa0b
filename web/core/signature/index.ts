// The handwritten signature pad and the pieces of its drawing.
export { SignaturePad, type SignaturePadProps } from './SignaturePad';
export { base64Of, signaturePng, type Stroke } from './drawing';
