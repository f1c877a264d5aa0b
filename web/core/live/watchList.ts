/** The chats on screen, counted per chat, in the order they were first watched. */
export class WatchList {
  private readonly counts = new Map<string, number>();

  has(chatId: string): boolean {
    return this.counts.has(chatId);
  }

  /** Map keys keep insertion order: a chat watched again after all its watches ended goes last. */
  inOrder(): string[] {
    return [...this.counts.keys()];
  }

  /** Adds one watch; the returned function ends it once and tells whether the chat left the list. */
  add(chatId: string): () => boolean {
    this.counts.set(chatId, (this.counts.get(chatId) ?? 0) + 1);
    let ended = false;
    return () => {
      if (ended) return false;
      ended = true;
      const left = (this.counts.get(chatId) ?? 1) - 1;
      if (left > 0) {
        this.counts.set(chatId, left);
        return false;
      }
      this.counts.delete(chatId);
      return true;
    };
  }
}
