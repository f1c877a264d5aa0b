// The current desktop release as the download page offers it. The static /download-manifest.json
// describes the same release for outside readers; a test keeps the two in step.

export const desktopVersion = '1.0.4';
export const desktopTag = `desktop-v${desktopVersion}`;

export type DesktopPlatform = 'mac' | 'win';

export interface PlatformRelease {
  platform: DesktopPlatform;
  /** Shown in the platform menu. */
  name: string;
  extension: string;
  architecture: string;
  requirements: string;
  file: string;
  url: string;
}

export interface DesktopRelease {
  version: string;
  /** The public site's folder of this release, ending in "/". */
  base: string;
  platforms: Record<DesktopPlatform, PlatformRelease>;
  android: { file: string; url: string; requirements: string };
}

/** The release's files on the public site of `publicOrigin`. */
export function desktopRelease(publicOrigin: string): DesktopRelease {
  const origin = publicOrigin.replace(/\/+$/, '');
  const base = `${origin}/downloads/${desktopTag}/`;
  const platform = (
    id: DesktopPlatform,
    name: string,
    extension: string,
    architecture: string,
    requirements: string,
    file: string,
  ): PlatformRelease => ({
    platform: id,
    name,
    extension,
    architecture,
    requirements,
    file,
    url: base + file,
  });
  return {
    version: desktopVersion,
    base,
    platforms: {
      mac: platform(
        'mac',
        'macOS',
        '.dmg',
        'universal',
        'Apple Silicon и Intel · macOS 11.3+',
        `Velmo_${desktopVersion}_universal.dmg`,
      ),
      win: platform(
        'win',
        'Windows',
        '.exe',
        'x64',
        'Windows 10/11 · x64',
        `Velmo_${desktopVersion}_x64-setup.exe`,
      ),
    },
    android: {
      file: 'velmo.apk',
      url: `${origin}/downloads/velmo.apk`,
      requirements: 'Android 8.0+ · временно, в обход магазинов',
    },
  };
}

/** The release line under the file name: "v1.0.4 · universal · Apple Silicon и Intel · macOS 11.3+". */
export function releaseLine(release: DesktopRelease, platform: DesktopPlatform): string {
  const p = release.platforms[platform];
  return `v${release.version} · ${p.architecture} · ${p.requirements}`;
}

/**
 * The platform to offer first, from the browser's user agent (in lower case) and then its platform
 * string; macOS when neither says.
 */
export function choosePlatform(userAgent: string, platform: string): DesktopPlatform {
  const agent = userAgent.toLowerCase();
  if (agent.includes('win')) return 'win';
  if (['mac', 'iphone', 'ipad', 'ipod'].some((word) => agent.includes(word))) return 'mac';
  const system = platform.toLowerCase();
  if (system.includes('win')) return 'win';
  if (system.includes('mac')) return 'mac';
  return 'mac';
}
