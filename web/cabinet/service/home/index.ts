// The area's public face: other areas and the composition in sections.ts import only this.
export { homeArea } from './manifest';
