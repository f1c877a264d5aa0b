// Keeps the cabinet's layers apart. Core imports no area: it reads the registry the app hands it.
// An area reaches another area only through that area's public index.ts; a group's shared/ folder
// is open to the areas of its own group. Paths are resolved, so "core/cabinet" is never mistaken
// for "cabinet".
import path from 'node:path';

const webRoot = path.resolve(import.meta.dirname, '..');
const coreDir = path.join(webRoot, 'core');
const cabinetDir = path.join(webRoot, 'cabinet');

const inside = (dir, file) => {
  const rel = path.relative(dir, file);
  return rel !== '' && !rel.startsWith('..') && !path.isAbsolute(rel);
};

/** The group, the area and the path inside the area of a file under cabinet/<group>/<area>/. */
function areaOf(file) {
  if (!inside(cabinetDir, file)) return null;
  const [group, area, ...rest] = path.relative(cabinetDir, file).split(path.sep);
  if (rest.length === 0) return null;
  return { group, area, rest: rest.join('/') };
}

const isPublicFace = (rest) => /^index(\.tsx?)?$/.test(rest);

export const areaBoundaries = {
  meta: {
    type: 'problem',
    docs: { description: 'Core imports no cabinet area; areas meet through public index.ts files.' },
    messages: {
      coreImportsArea: 'Core imports no area ("{{source}}"): the areas reach core through the registry.',
      areaInternals:
        'Area "{{from}}" imports the internals of area "{{to}}" ("{{source}}"): import its index.ts.',
    },
    schema: [],
  },
  create(context) {
    const file = context.filename;
    const fromCore = inside(coreDir, file);
    const fromArea = areaOf(file);
    if (!fromCore && !fromArea) return {};

    function check(node) {
      const source = node.source;
      if (!source || source.type !== 'Literal' || typeof source.value !== 'string') return;
      if (!source.value.startsWith('.')) return;
      const target = path.resolve(path.dirname(file), source.value);
      if (fromCore) {
        if (inside(cabinetDir, target) || target === cabinetDir) {
          context.report({ node: source, messageId: 'coreImportsArea', data: { source: source.value } });
        }
        return;
      }
      const to = areaOf(target);
      if (!to) return;
      const sameArea = to.group === fromArea.group && to.area === fromArea.area;
      const groupShared = to.area === 'shared' && to.group === fromArea.group;
      if (sameArea || groupShared || isPublicFace(to.rest)) return;
      context.report({
        node: source,
        messageId: 'areaInternals',
        data: {
          from: `${fromArea.group}/${fromArea.area}`,
          to: `${to.group}/${to.area}`,
          source: source.value,
        },
      });
    }

    return {
      ImportDeclaration: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
      ImportExpression: check,
    };
  },
};
