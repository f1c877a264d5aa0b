import type { ComponentProps, MouseEvent } from 'react';
import { navigateInApp } from './inAppNavigation';

export interface InAppLinkProps extends ComponentProps<'a'> {
  href: string;
  /** False keeps an ordinary link that loads the page. */
  inApp?: boolean;
}

/** A link whose plain click changes the page without a reload; modified clicks behave as usual. */
export function InAppLink({ href, inApp = true, onClick, ...rest }: InAppLinkProps) {
  const handleClick = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (!inApp || event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    if (rest.target && rest.target !== '_self') return;
    event.preventDefault();
    navigateInApp(href);
  };
  return <a href={href} onClick={handleClick} {...rest} />;
}
