import path from 'node:path';
import { RuleTester } from 'eslint';
import { describe, it } from 'vitest';
import { areaBoundaries } from './areaBoundaries.js';

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const web = path.resolve(import.meta.dirname, '..');
const at = (file: string) => path.join(web, file);
const tester = new RuleTester({ languageOptions: { ecmaVersion: 2022, sourceType: 'module' } });

tester.run('area-boundaries', areaBoundaries, {
  valid: [
    // Core's own cabinet folder is not the areas' cabinet.
    { filename: at('core/cabinet/frame/Sidebar.tsx'), code: "import { x } from '../areas/registry';" },
    { filename: at('core/cabinet/gate/X.ts'), code: "import { x } from '../index';" },
    { filename: at('cabinet/maintenance/objects/Page.tsx'), code: "import { x } from './manifest';" },
    {
      filename: at('cabinet/maintenance/objects/Page.tsx'),
      code: "import { x } from '../../service/tickets';",
    },
    {
      filename: at('cabinet/maintenance/objects/Page.tsx'),
      code: "import { x } from '../../service/tickets/index.ts';",
    },
    { filename: at('cabinet/maintenance/objects/a/Page.tsx'), code: "import { x } from '../../shared/map';" },
    { filename: at('cabinet/maintenance/objects/Page.tsx'), code: "import { x } from '../../../core/ui';" },
    // The composition and the app may read the manifests directly.
    { filename: at('cabinet/sections.ts'), code: "import { x } from './service/tickets/manifest';" },
    { filename: at('app/cabinetAreas.ts'), code: "import { x } from '../cabinet/sections';" },
  ],
  invalid: [
    {
      filename: at('core/cabinet/workspace/TabPage.tsx'),
      code: "import { x } from '../../../cabinet/admin/profile/ProfilePlaceholder';",
      errors: [{ messageId: 'coreImportsArea' }],
    },
    {
      filename: at('core/api/x.ts'),
      code: "export { x } from '../../cabinet/sections';",
      errors: [{ messageId: 'coreImportsArea' }],
    },
    {
      filename: at('core/cabinet/x.ts'),
      code: "const load = () => import('../../cabinet/service/chat/ChatPage');",
      errors: [{ messageId: 'coreImportsArea' }],
    },
    {
      filename: at('cabinet/maintenance/objects/Page.tsx'),
      code: "import { x } from '../../service/tickets/ticketStore';",
      errors: [{ messageId: 'areaInternals' }],
    },
    {
      // Another group's shared pieces are that group's internals.
      filename: at('cabinet/maintenance/objects/Page.tsx'),
      code: "import { x } from '../../service/shared/outbox';",
      errors: [{ messageId: 'areaInternals' }],
    },
    {
      filename: at('cabinet/maintenance/objects/Page.tsx'),
      code: "export * from '../plan/planStore';",
      errors: [{ messageId: 'areaInternals' }],
    },
  ],
});
