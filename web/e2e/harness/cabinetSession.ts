import type { APIRequestContext, Page } from '@playwright/test';

export const demoPassword = 'velmo-demo';

export interface SignInResult {
  access_token: string;
  refresh_token: string;
  user: { id: string | number; name?: string; [field: string]: unknown };
  company: string;
  scope: string | null;
}

/** Signs in through the Service API, as the sign-in page would. */
export async function signInThroughApi(
  request: APIRequestContext,
  baseUrl: string,
  login: string,
  password = demoPassword,
): Promise<SignInResult> {
  const response = await request.post(`${baseUrl}/api/v1/auth/login`, { data: { login, password } });
  if (!response.ok())
    throw new Error(`sign-in of ${login} failed: ${response.status()} ${await response.text()}`);
  return (await response.json()) as SignInResult;
}

/** The stored accounts of a browser that holds this one sign-in (the format of "velmo-auth-v2"). */
export function storedState(result: SignInResult) {
  const id = `${result.user.id}:${result.company ?? ''}`;
  return {
    sessions: [
      {
        id,
        accessToken: result.access_token,
        refreshToken: result.refresh_token,
        user: result.user,
        company: result.company,
        scope: result.scope,
      },
    ],
    activeId: id,
  };
}

/**
 * Signs in through the Service API and writes the result where the cabinet reads its accounts, on
 * a page of the same origin that runs no script, so the next page load starts signed in.
 */
export async function signInToCabinet(page: Page, baseUrl: string, login: string, password = demoPassword) {
  const result = await signInThroughApi(page.request, baseUrl, login, password);
  await page.goto(`${baseUrl}/healthz`);
  await page.evaluate(
    (state) => localStorage.setItem('velmo-auth-v2', JSON.stringify(state)),
    storedState(result),
  );
  return result;
}

/**
 * Opens a cabinet page signed in as `login`; with `clock`, the browser's clock stands at that moment
 * first, so the page reads the same day as a server started with that clock.
 */
export async function openCabinet(
  page: Page,
  baseUrl: string,
  login: string,
  path: string,
  clock?: string,
): Promise<SignInResult> {
  if (clock) await page.clock.setFixedTime(new Date(clock));
  const result = await signInToCabinet(page, baseUrl, login);
  await page.goto(`${baseUrl}${path}`);
  return result;
}
