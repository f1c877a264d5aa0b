// All the areas' link builders as one object ("cabinetRoutes"), typed from the manifests.
import type { AreaManifest } from './types';

type RoutesOf<A> = A extends { routes: infer R } ? R : Record<never, never>;
type Intersect<U> = (U extends unknown ? (whole: U) => void : never) extends (whole: infer I) => void
  ? I
  : never;

/** Merges the link builders of the areas; a link name declared by two areas is a fault. */
export function mergeAreaRoutes<const Areas extends readonly AreaManifest[]>(
  areas: Areas,
): Intersect<RoutesOf<Areas[number]>> {
  const merged: Record<string, unknown> = {};
  for (const area of areas) {
    for (const [name, build] of Object.entries(area.routes ?? {})) {
      if (name in merged) throw new Error(`Разделы кабинета: ссылка «${name}» объявлена дважды`);
      merged[name] = build;
    }
  }
  return merged as Intersect<RoutesOf<Areas[number]>>;
}
