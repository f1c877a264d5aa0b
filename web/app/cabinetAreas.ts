// The registry of the cabinet's areas, composed once here: the router, the workspace (through
// CabinetLayout's `areas`) and the build's page folders all read it. Core imports no area; the app
// is where the areas are handed to it. Plain data: the build evaluates this module in Node.
import * as sections from '../cabinet/sections';
import { buildAreaRegistry } from '../core/cabinet/areas';

export const cabinetAreas = buildAreaRegistry(Object.values(sections));
