// Page loads the session store causes. Kept in one object so that tests can watch them.

export const pageNavigation = {
  /** A full page load of an address of this site. */
  load(address: string): void {
    window.location.assign(address);
  },
  /** Loads an address in place of the current page, which leaves no entry in the history. */
  replace(address: string): void {
    window.location.replace(address);
  },
  /** Replaces the address shown without loading a page. */
  replaceAddress(address: string): void {
    window.history.replaceState(window.history.state, '', address);
  },
  closeWindow(): void {
    window.close();
  },
};

export const loginAddress = '/login/?next=%2Fcabinet%2F';
export const cabinetAddress = '/cabinet/';
export const staffAddress = '/staff/';
