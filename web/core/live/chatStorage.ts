// The update stream's number and chat boxes per account. Plain local storage for now; the chat
// passcode lock will move them into its encrypted storage.
import { localStore } from '../auth/browserStorage';
import type { Boxes } from './liveTypes';

export const ptsKey = (account: string) => `velmo.chat.pts.${account}`;
export const boxesKey = (account: string) => `velmo.chat.boxes.${account}`;

const isNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0;

export const chatStorage = {
  readPts(account: string): number | null {
    const text = localStore.get(ptsKey(account));
    if (text === null || text.trim() === '') return null;
    const value = Number(text);
    return isNumber(value) ? value : null;
  },
  writePts(account: string, pts: number): void {
    localStore.set(ptsKey(account), String(pts));
  },
  readBoxes(account: string): Boxes {
    const stored = localStore.readJson(boxesKey(account));
    const boxes: Boxes = {};
    if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return boxes;
    for (const [chat, pts] of Object.entries(stored)) if (isNumber(pts)) boxes[chat] = pts;
    return boxes;
  },
  writeBoxes(account: string, boxes: Boxes): void {
    localStore.set(boxesKey(account), JSON.stringify(boxes));
  },
};
