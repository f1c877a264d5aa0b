/** The multipart form of a plain upload: the file, and what it is for under two names. */
export function uploadForm(file: Blob, context: string): FormData {
  const form = new FormData();
  const name = file instanceof File ? file.name : 'file';
  form.append('file', file, name || 'file');
  form.append('context', context);
  form.append('type', context);
  return form;
}
