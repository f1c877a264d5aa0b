import type { ComponentType } from 'react';

type PageModule = { default: ComponentType };

// The cabinet is one page whose workspace opens every cabinet address in its tab.
const loadCabinet = () => import('../app/CabinetPage');

/** Each page is its own chunk, loaded only when its address is opened. */
export function pageModulesOf(cabinetPaths: readonly string[]): Record<string, () => Promise<PageModule>> {
  return {
    ...Object.fromEntries(cabinetPaths.map((path) => [path, loadCabinet])),
    '/login/': () => import('../core/auth/login/LoginForm'),
    '/link/': () => import('../core/auth/link/LinkClient'),
    '/reset-password/': () => import('../core/auth/password/ResetPasswordPage'),
    '/accept-invite/': () => import('../core/auth/password/AcceptInvitePage'),
    '/join/': () => import('../core/auth/join/JoinTeam'),
    '/403/': () => import('../core/errors/ForbiddenPage'),
    '/404/': () => import('../core/errors/NotFoundPage'),
    '/404.html': () => import('../core/errors/NotFoundPage'),
    '/server-error/': () => import('../core/errors/ServerErrorPage'),
    '/design/': () => import('../public-pages/design/DesignPage'),
    '/desktop-preview/': () => import('../public-pages/desktop/DesktopPreviewPage'),
    '/download/': () => import('../public-pages/download/DownloadPage'),
  };
}
