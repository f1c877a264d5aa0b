import type { ReactNode, SVGProps } from 'react';

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'children'> {
  /** Edge length in px. */
  size?: number;
  /** A name for assistive technology; without it the icon is decorative. */
  title?: string;
}

export type Icon = (props: IconProps) => ReactNode;

// Outline icons on a 24 px grid, drawn with the current text colour.
function createIcon(name: string, body: ReactNode): Icon {
  function IconComponent({ size = 20, title, ...rest }: IconProps) {
    return (
      <svg
        width={size}
        height={size}
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.8}
        strokeLinecap="round"
        strokeLinejoin="round"
        role={title ? 'img' : undefined}
        aria-hidden={title ? undefined : true}
        aria-label={title}
        focusable="false"
        {...rest}
      >
        {body}
      </svg>
    );
  }
  IconComponent.displayName = `Icon${name}`;
  return IconComponent;
}

export const IconEye = createIcon(
  'Eye',
  <>
    <path d="M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12Z" />
    <circle cx="12" cy="12" r="2.75" />
  </>,
);
export const IconEyeOff = createIcon(
  'EyeOff',
  <>
    <path d="M10.6 5.6A9.6 9.6 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.3 3.1" />
    <path d="M6.4 6.9C3.9 8.6 2.5 12 2.5 12s3.5 6.5 9.5 6.5a9.4 9.4 0 0 0 4.7-1.3" />
    <path d="M9.9 10a2.75 2.75 0 0 0 3.9 3.9" />
    <path d="m3 3 18 18" />
  </>,
);
export const IconClose = createIcon('Close', <path d="M6 6l12 12M18 6 6 18" />);
export const IconCheck = createIcon('Check', <path d="m5 12.5 4.5 4.5L19 7.5" />);
export const IconMinus = createIcon('Minus', <path d="M6 12h12" />);
export const IconPlus = createIcon('Plus', <path d="M12 5v14M5 12h14" />);
export const IconChevronDown = createIcon('ChevronDown', <path d="m6 9 6 6 6-6" />);
export const IconChevronUp = createIcon('ChevronUp', <path d="m6 15 6-6 6 6" />);
export const IconChevronRight = createIcon('ChevronRight', <path d="m9 6 6 6-6 6" />);
export const IconAlertCircle = createIcon(
  'AlertCircle',
  <>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 7.5v5.25M12 16.25v.25" />
  </>,
);
export const IconInfo = createIcon(
  'Info',
  <>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 11v5.5M12 7.75V8" />
  </>,
);
export const IconCheckCircle = createIcon(
  'CheckCircle',
  <>
    <circle cx="12" cy="12" r="9" />
    <path d="m8.5 12.25 2.5 2.5 4.75-5" />
  </>,
);
export const IconRefresh = createIcon(
  'Refresh',
  <>
    <path d="M20 11.5A8 8 0 0 0 5.6 7.2L4 9" />
    <path d="M4 4.5V9h4.5" />
    <path d="M4 12.5a8 8 0 0 0 14.4 4.3L20 15" />
    <path d="M20 19.5V15h-4.5" />
  </>,
);
export const IconInbox = createIcon(
  'Inbox',
  <>
    <path d="M3.5 13.5 6 5.5h12l2.5 8" />
    <path d="M3.5 13.5V18a1.5 1.5 0 0 0 1.5 1.5h14a1.5 1.5 0 0 0 1.5-1.5v-4.5H15a3 3 0 0 1-6 0Z" />
  </>,
);
export const IconMore = createIcon(
  'More',
  <>
    <circle cx="5.5" cy="12" r="1.2" fill="currentColor" stroke="none" />
    <circle cx="12" cy="12" r="1.2" fill="currentColor" stroke="none" />
    <circle cx="18.5" cy="12" r="1.2" fill="currentColor" stroke="none" />
  </>,
);
export const IconSearch = createIcon(
  'Search',
  <>
    <circle cx="11" cy="11" r="6.5" />
    <path d="m20 20-4.2-4.2" />
  </>,
);
export const IconMail = createIcon(
  'Mail',
  <>
    <rect x="3" y="5.5" width="18" height="13" rx="2" />
    <path d="m3.5 7 8.5 6 8.5-6" />
  </>,
);
export const IconLock = createIcon(
  'Lock',
  <>
    <rect x="4.5" y="10.5" width="15" height="10" rx="2" />
    <path d="M8 10.5V7.5a4 4 0 0 1 8 0v3" />
  </>,
);
export const IconUser = createIcon(
  'User',
  <>
    <circle cx="12" cy="8" r="3.75" />
    <path d="M4.5 20a7.5 7.5 0 0 1 15 0" />
  </>,
);
export const IconSettings = createIcon(
  'Settings',
  <>
    <circle cx="12" cy="12" r="3" />
    <path d="M19.4 13.5a7.7 7.7 0 0 0 0-3l2-1.6-2-3.4-2.4 1a7.6 7.6 0 0 0-2.6-1.5L14 2.5h-4l-.4 2.5A7.6 7.6 0 0 0 7 6.5l-2.4-1-2 3.4 2 1.6a7.7 7.7 0 0 0 0 3l-2 1.6 2 3.4 2.4-1a7.6 7.6 0 0 0 2.6 1.5l.4 2.5h4l.4-2.5a7.6 7.6 0 0 0 2.6-1.5l2.4 1 2-3.4Z" />
  </>,
);
export const IconTrash = createIcon(
  'Trash',
  <>
    <path d="M4.5 7h15M9.5 7V4.5h5V7" />
    <path d="M6.5 7l.8 12a1.5 1.5 0 0 0 1.5 1.5h6.4a1.5 1.5 0 0 0 1.5-1.5l.8-12" />
  </>,
);
export const IconLogOut = createIcon(
  'LogOut',
  <>
    <path d="M14 4.5H6A1.5 1.5 0 0 0 4.5 6v12A1.5 1.5 0 0 0 6 19.5h8" />
    <path d="M10.5 12H20M16.5 8.5 20 12l-3.5 3.5" />
  </>,
);
export const IconBell = createIcon(
  'Bell',
  <>
    <path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15Z" />
    <path d="M10 20.5a2 2 0 0 0 4 0" />
  </>,
);
export const IconSun = createIcon(
  'Sun',
  <>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2.5v2M12 19.5v2M4.6 4.6 6 6M18 18l1.4 1.4M2.5 12h2M19.5 12h2M4.6 19.4 6 18M18 6l1.4-1.4" />
  </>,
);
export const IconMoon = createIcon(
  'Moon',
  <path d="M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5Z" />,
);
export const IconKey = createIcon(
  'Key',
  <>
    <circle cx="8" cy="15" r="4" />
    <path d="m10.8 12.2 8.7-8.7M16.5 6.5l2.5 2.5M14 9l2 2" />
  </>,
);
export const IconSmartphone = createIcon(
  'Smartphone',
  <>
    <rect x="6.5" y="2.5" width="11" height="19" rx="2.5" />
    <path d="M10.5 18.5h3" />
  </>,
);
export const IconArrowLeft = createIcon('ArrowLeft', <path d="M19.5 12h-15M10.5 6l-6 6 6 6" />);
export const IconBuilding = createIcon(
  'Building',
  <>
    <rect x="4.5" y="3.5" width="15" height="17" rx="1.5" />
    <path d="M8.5 7.5h2M13.5 7.5h2M8.5 11h2M13.5 11h2M8.5 14.5h2M13.5 14.5h2M10.5 20.5v-3h3v3" />
  </>,
);
export const IconScan = createIcon(
  'Scan',
  <>
    <path d="M4 8.5V6a2 2 0 0 1 2-2h2.5M15.5 4H18a2 2 0 0 1 2 2v2.5M20 15.5V18a2 2 0 0 1-2 2h-2.5M8.5 20H6a2 2 0 0 1-2-2v-2.5" />
    <path d="M8 12h8" />
  </>,
);

// Sections of the cabinet.
export const IconHome = createIcon(
  'Home',
  <>
    <path d="M3.5 11 12 4l8.5 7" />
    <path d="M5.5 9.5V19a1 1 0 0 0 1 1H10v-5.5h4V20h3.5a1 1 0 0 0 1-1V9.5" />
  </>,
);
export const IconConnect = createIcon(
  'Connect',
  <>
    <path d="M4 12h3l2.5-6 5 12L17 12h3" />
  </>,
);
export const IconArticle = createIcon(
  'Article',
  <>
    <rect x="4.5" y="3.5" width="15" height="17" rx="2" />
    <path d="M8 8h8M8 12h8M8 16h5" />
  </>,
);
export const IconWrench = createIcon(
  'Wrench',
  <path d="M14.5 4.2a4.5 4.5 0 0 0-5.3 5.9L4 15.3a1.9 1.9 0 0 0 2.7 2.7l5.2-5.2a4.5 4.5 0 0 0 5.9-5.3l-2.7 2.7-2.3-.4-.4-2.3Z" />,
);
export const IconCalendar = createIcon(
  'Calendar',
  <>
    <rect x="3.5" y="5" width="17" height="15.5" rx="2" />
    <path d="M3.5 9.5h17M8 3v4M16 3v4" />
  </>,
);
export const IconJournal = createIcon(
  'Journal',
  <>
    <path d="M6.5 3.5h11a1 1 0 0 1 1 1v15a1 1 0 0 1-1 1h-11A1.5 1.5 0 0 1 5 19V5a1.5 1.5 0 0 1 1.5-1.5Z" />
    <path d="M9 3.5v17M12 8h4M12 11.5h4" />
  </>,
);
export const IconFileText = createIcon(
  'FileText',
  <>
    <path d="M13.5 3.5H7A1.5 1.5 0 0 0 5.5 5v14A1.5 1.5 0 0 0 7 20.5h10a1.5 1.5 0 0 0 1.5-1.5V8.5Z" />
    <path d="M13.5 3.5v5h5M9 13h6M9 16.5h6" />
  </>,
);
export const IconNotes = createIcon(
  'Notes',
  <>
    <path d="M5 4.5h14v11l-4.5 4.5H5Z" />
    <path d="M14.5 20v-4.5H19M8.5 8.5h7M8.5 12h7" />
  </>,
);
export const IconChart = createIcon(
  'Chart',
  <>
    <path d="M4 20.5h16" />
    <path d="M7 17v-5M12 17V7M17 17v-8" />
  </>,
);
export const IconMessage = createIcon(
  'Message',
  <path d="M4.5 5.5h15a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H10l-4.5 3.5v-3.5h-1a1 1 0 0 1-1-1v-10a1 1 0 0 1 1-1Z" />,
);
export const IconBriefcase = createIcon(
  'Briefcase',
  <>
    <rect x="3.5" y="7" width="17" height="12.5" rx="2" />
    <path d="M9 7V5.5A1.5 1.5 0 0 1 10.5 4h3A1.5 1.5 0 0 1 15 5.5V7M3.5 12.5h17" />
  </>,
);
export const IconUsers = createIcon(
  'Users',
  <>
    <circle cx="9" cy="8.5" r="3.25" />
    <path d="M3 19.5a6 6 0 0 1 12 0" />
    <path d="M15.5 5.5a3.25 3.25 0 0 1 0 6.2M17.5 14a6 6 0 0 1 3.5 5.5" />
  </>,
);
export const IconCar = createIcon(
  'Car',
  <>
    <path d="M4 16.5v-4l2-5.5h12l2 5.5v4" />
    <path d="M3 16.5h18v2H3ZM4 12.5h16" />
    <circle cx="7.5" cy="14.5" r=".6" fill="currentColor" />
    <circle cx="16.5" cy="14.5" r=".6" fill="currentColor" />
  </>,
);
export const IconShield = createIcon(
  'Shield',
  <>
    <path d="M12 3.5 19 6v5.5c0 4.5-3 7.7-7 9-4-1.3-7-4.5-7-9V6Z" />
    <path d="m9 12 2 2 4-4" />
  </>,
);
export const IconHeadphone = createIcon(
  'Headphone',
  <>
    <path d="M4.5 15v-3a7.5 7.5 0 0 1 15 0v3" />
    <rect x="3.5" y="14" width="4" height="6" rx="1.5" />
    <rect x="16.5" y="14" width="4" height="6" rx="1.5" />
  </>,
);
