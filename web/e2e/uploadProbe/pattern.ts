/** Test content of `size` bytes: each 4-byte word holds its own index, so a misplaced part shows. */
export function patternBytes(size: number): Uint8Array<ArrayBuffer> {
  const words = new Uint32Array(Math.ceil(size / 4));
  for (let i = 0; i < words.length; i++) words[i] = i;
  return new Uint8Array(words.buffer, 0, size);
}
