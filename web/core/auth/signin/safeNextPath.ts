// Where a completed sign-in goes. The `next` parameter comes from the address, which anyone can craft,
// so only a path of this site is followed, never another host or the sign-in page itself.

export const companyHome = '/cabinet/';
export const staffHome = '/staff/';

const signInPage = /^(?:\/en)?\/(?:login|auth)(?:\/|$)/i;

const isUnder = (path: string, root: string) => path === root || path.startsWith(`${root}/`);

function hasControlOrSpace(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) <= 0x20) return true;
  return false;
}

/** The target after signing in: the `next` of the query when it is safe, else the home of the account kind. */
export function safeNextPath(search: string, staff: boolean): string {
  const fallback = staff ? staffHome : companyHome;
  const next = new URLSearchParams(search).get('next');
  if (!next || next[0] !== '/' || next[1] === '/' || next[1] === '\\') return fallback;

  let decoded: string;
  try {
    decoded = decodeURIComponent(next);
  } catch {
    return fallback;
  }
  if (decoded.includes('\\') || hasControlOrSpace(decoded) || decoded.startsWith('//')) return fallback;

  let target: URL;
  try {
    target = new URL(next, 'http://velmo.invalid');
  } catch {
    return fallback;
  }
  if (target.origin !== 'http://velmo.invalid') return fallback;

  let path: string;
  try {
    path = decodeURIComponent(target.pathname);
  } catch {
    return fallback;
  }
  if (signInPage.test(path)) return fallback;
  if (isUnder(path.toLowerCase(), '/staff') !== staff) return fallback;

  if (isUnder(path.toLowerCase(), '/cabinet')) target.searchParams.delete('add');
  return target.pathname + target.search + target.hash;
}
