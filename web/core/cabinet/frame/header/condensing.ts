// The header condenses once the page is scrolled past 56 px and expands again only at 12 px or less;
// between the two it keeps what it was, so it does not flicker around one line.
import { useEffect, useState } from 'react';

export const condenseAfter = 56;
export const expandAtOrBelow = 12;

export function nextCondensed(condensed: boolean, scrollY: number): boolean {
  if (scrollY > condenseAfter) return true;
  if (scrollY <= expandAtOrBelow) return false;
  return condensed;
}

export function useCondensedHeader(): boolean {
  const [condensed, setCondensed] = useState(() => nextCondensed(false, window.scrollY));
  useEffect(() => {
    const onScroll = () => setCondensed((current) => nextCondensed(current, window.scrollY));
    window.addEventListener('scroll', onScroll, { passive: true });
    return () => window.removeEventListener('scroll', onScroll);
  }, []);
  return condensed;
}
