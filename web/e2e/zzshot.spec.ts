import { signInToCabinet } from './harness/cabinetSession';
import { test } from './harness/fixtures';
import { startLocalServer } from './harness/localServer';
test('shot', async ({ page }) => {
  const server = await startLocalServer(['--test-control', '--clock', '2026-03-10T09:00:00Z']);
  try {
    await page.setViewportSize({ width: 1400, height: 1000 });
    await page.clock.setFixedTime(new Date('2026-03-10T09:00:00Z'));
    await signInToCabinet(page, server.baseUrl, 'mechanic1@demo.velmo.test');
    await page.goto(`${server.baseUrl}/cabinet/work/?view=planned`);
    await page.getByRole('button', { name: /вт, 10 мар/ }).click();
    await page.waitForTimeout(1500);
    await page.screenshot({ path: '/tmp/work20w-hub.png' });
    await page.getByRole('complementary').getByRole('button', { name: 'Выполнено' }).click();
    await page.getByRole('dialog').getByRole('group').first().getByLabel('Осмотр проведен, есть неисправности').check();
    await page.waitForTimeout(500);
    await page.screenshot({ path: '/tmp/work20w-dialog.png' });
    await page.keyboard.press('Escape');
    const visits = await (await page.request.get(`${server.baseUrl}/healthz`)).text();
    void visits;
    await page.goto(`${server.baseUrl}/cabinet/work/maintenance/view/?id=plan_a88db2a4-bde2-4c3c-8384-ac53fefffe42_2026-03`);
    await page.waitForTimeout(2500);
    await page.screenshot({ path: '/tmp/work20w-record.png', fullPage: true });
  } finally {
    await server.stop();
  }
});
