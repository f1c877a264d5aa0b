// Claims of the Service API's JSON web tokens, read without verification (the server verifies them).

/** The `tenant` claim of a JSON web token's payload, or null. The token is not verified here. */
export function tenantOfToken(token: string): string | null {
  const payload = token.split('.')[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
    const binary = atob(base64.padEnd(base64.length + ((4 - (base64.length % 4)) % 4), '='));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes)) as { tenant?: unknown };
    if (typeof claims.tenant === 'string' && claims.tenant !== '') return claims.tenant;
    if (typeof claims.tenant === 'number') return String(claims.tenant);
    return null;
  } catch {
    return null;
  }
}
