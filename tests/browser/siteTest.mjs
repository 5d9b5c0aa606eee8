// The site of `vantrel doc` in a real browser: Debian's Chromium, driven by
// puppeteer-core, the pages opened from file:// with every other request
// refused. Checks every page and full-size diagram of the site:
//   - every link and every anchor it names resolves inside the folder;
//   - nothing asks for anything outside the folder, no console error;
//   - axe-core finds no serious or critical violation;
// and on the pages: the search finds a class by part of its name, and a
// click on a class box of a diagram moves to the class's entry, a click on
// one of its relation lines to the relation's entry.
//
//     node siteTest.mjs SITE_FOLDER CLASS_NAME QUERY [SCREENSHOT_FOLDER]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL, fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const axePath = require.resolve('axe-core/axe.min.js');

const [siteArg, className, query, shots] = process.argv.slice(2);
if (!siteArg || !className || !query) {
  console.error('usage: node siteTest.mjs SITE_FOLDER CLASS_NAME QUERY [SCREENSHOT_FOLDER]');
  process.exit(2);
}
const site = fs.realpathSync(siteArg);
const failures = [];
const fail = (text) => { failures.push(text); };
const inSite = (file) => file === site || file.startsWith(site + path.sep);

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files', '--no-first-run'],
});

// A page that refuses every request outside the site and reports console
// errors, failed requests and exceptions against `where`.
async function openPage(where) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('file:') && inSite(fileURLToPath(url.split('#')[0]))) request.continue();
    else if (url.startsWith('data:')) request.continue();
    else { fail(`${where}: asks for ${url}`); request.abort(); }
  });
  const at = () => `${where} at ${decodeURIComponent(path.basename(page.url()))}`;
  page.on('console', (m) => { if (m.type() === 'error') fail(`${at()}: console error: ${m.text()}`); });
  page.on('pageerror', (e) => fail(`${at()}: exception: ${e.message}`));
  page.on('requestfailed', (r) => { if (r.url().startsWith('file:')) fail(`${where}: cannot load ${r.url()}`); });
  return page;
}

function siteFiles(folder) {
  const files = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) files.push(...siteFiles(full));
    else if (/\.(html|svg)$/.test(entry.name)) files.push(full);
  }
  return files;
}

const files = siteFiles(site);
if (!files.some((f) => path.basename(f) === 'index.html')) fail('no index.html');
const idsOf = new Map();   // file -> Set of ids
const links = [];          // { from, href }
for (const file of files) {
  const where = path.relative(site, file);
  const page = await openPage(where);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const found = await page.evaluate(() => ({
    ids: [...document.querySelectorAll('[id]')].map((e) => e.id),
    links: [...document.querySelectorAll('a')].map((a) => a.getAttribute('href') ?? a.getAttribute('xlink:href')),
    sources: [...document.querySelectorAll('[src], link[href]')].map((e) => e.getAttribute('src') ?? e.getAttribute('href')),
  }));
  idsOf.set(file, new Set(found.ids));
  for (const href of [...found.links, ...found.sources]) links.push({ from: file, href });
  if (file.endsWith('.html')) {
    await page.addScriptTag({ path: axePath });
    const result = await page.evaluate(async () => {
      // eslint-disable-next-line no-undef
      const r = await axe.run(document, { resultTypes: ['violations'] });
      return r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.length,
                                        target: v.nodes[0] && v.nodes[0].target.join(' ') }));
    });
    for (const v of result)
      if (v.impact === 'serious' || v.impact === 'critical')
        fail(`${where}: axe ${v.impact} ${v.id} (${v.help}) at ${v.nodes} places, first ${v.target}`);
  }
  if (shots && /index\.html$|\.html$/.test(file) && file.endsWith('.html')) {
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, where.replace(/[\\/]/g, '_') + '.png') });
  }
  await page.close();
}

for (const { from, href } of links) {
  const where = path.relative(site, from);
  if (href === null || href === '') { fail(`${where}: a link without target`); continue; }
  if (/^[a-z][a-z0-9+.-]*:/i.test(href)) { fail(`${where}: ${href} leaves the folder`); continue; }
  const [filePart, fragment] = href.split('#');
  const target = filePart === '' ? from : path.resolve(path.dirname(from), decodeURIComponent(filePart));
  if (!inSite(target)) { fail(`${where}: ${href} leaves the folder`); continue; }
  if (!fs.existsSync(target)) { fail(`${where}: ${href} names no file`); continue; }
  if (fragment !== undefined && fragment !== '') {
    const ids = idsOf.get(target);
    if (!ids || !ids.has(decodeURIComponent(fragment))) fail(`${where}: ${href} names no anchor`);
  }
}

// The search: part of the class's name finds it; the hit leads to its entry.
{
  const page = await openPage('index.html (search)');
  await page.goto(pathToFileURL(path.join(site, 'index.html')).href, { waitUntil: 'load' });
  await page.type('#q', query);
  const hits = await page.$$eval('#hits a', (as) => as.map((a) => ({ text: a.textContent, href: a.getAttribute('href') })));
  const hit = hits.find((h) => h.text === className);
  if (shots) await page.screenshot({ path: path.join(shots, 'search.png') });
  if (!hit) fail(`search for "${query}" does not find ${className} (${hits.length} hits)`);
  else {
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
                       page.click(`#hits a[href="${hit.href.replace(/"/g, '\\"')}"]`)]);
    const hash = await page.evaluate(() => decodeURIComponent(location.hash.slice(1)));
    const heading = await page.evaluate((id) => document.getElementById(id)?.querySelector('h3')?.textContent ?? '', hash);
    if (!heading.startsWith(className)) fail(`the search hit for ${className} leads to "${heading}"`);
  }
  if (shots) await page.screenshot({ path: path.join(shots, 'search-hit.png') });
  await page.close();
}

// A click on the class's box in a diagram moves to the class's entry.
{
  const page = await openPage('diagram click');
  let clicked = false;
  for (const file of files.filter((f) => f.endsWith('.html') && path.basename(f) !== 'index.html')) {
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    // a point inside the box whose topmost element belongs to the box's link
    const point = await page.evaluate((name) => {
      const link = [...document.querySelectorAll('.view svg a')].find((a) => a.querySelector(':scope > title')?.textContent === 'Class ' + name);
      if (!link) return null;
      link.scrollIntoView({ block: 'center', inline: 'center' });
      const r = link.getBoundingClientRect();
      for (let fy = 0.2; fy < 1; fy += 0.1)
        for (let fx = 0.1; fx < 1; fx += 0.1) {
          const x = r.left + r.width * fx, y = r.top + r.height * fy;
          const at = document.elementFromPoint(x, y);
          if (at && at.closest('a') === link) return { x, y, href: link.getAttribute('href') };
        }
      return { x: -1, y: -1, href: link.getAttribute('href') };
    }, className);
    if (!point) continue;
    clicked = true;
    if (point.x < 0) { fail(`${path.relative(site, file)}: the box of ${className} cannot be clicked`); break; }
    await page.mouse.click(point.x, point.y);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const state = await page.evaluate(() => {
      const target = document.getElementById(decodeURIComponent(location.hash.slice(1)));
      const r = target ? target.getBoundingClientRect() : null;
      return { hash: location.hash, heading: target?.querySelector('h3')?.textContent ?? '',
               visible: !!r && r.top >= -1 && r.top < window.innerHeight };
    });
    if (state.hash !== point.href) fail(`clicking the box of ${className} goes to "${state.hash}", not "${point.href}"`);
    if (!state.heading.startsWith(className) || !state.visible)
      fail(`clicking the box of ${className} does not show its entry (at "${state.heading}")`);
    if (shots) await page.screenshot({ path: path.join(shots, 'after-click.png') });

    // and a click on one of its relation lines moves to the relation's entry
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    const line = await page.evaluate(() => {
      for (const link of document.querySelectorAll('.view svg a')) {
        if (!(link.querySelector(':scope > title')?.textContent ?? '').startsWith('Relation ')) continue;
        const stroke = link.querySelector('path');
        link.scrollIntoView({ block: 'center', inline: 'center' });
        const length = stroke.getTotalLength();
        for (const f of [0.5, 0.4, 0.6, 0.3, 0.7]) {
          const p = stroke.getPointAtLength(length * f);
          const m = stroke.getScreenCTM();
          const x = p.x * m.a + p.y * m.c + m.e, y = p.x * m.b + p.y * m.d + m.f;
          const at = document.elementFromPoint(x, y);
          if (at && at.closest('a') === link) return { x, y, href: link.getAttribute('href') };
        }
      }
      return null;
    });
    if (!line) { fail(`${path.relative(site, file)}: no relation line can be clicked`); break; }
    await page.mouse.click(line.x, line.y);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const reached = await page.evaluate(() => {
      const target = document.getElementById(decodeURIComponent(location.hash.slice(1)));
      const r = target ? target.getBoundingClientRect() : null;
      return { hash: location.hash, relation: !!target && target.id.startsWith('r-'),
               visible: !!r && r.top >= -1 && r.top < window.innerHeight };
    });
    if (!line.href.endsWith(reached.hash) || !reached.relation || !reached.visible)
      fail(`clicking a relation line goes to "${reached.hash}", not to the entry ${line.href}`);
    break;
  }
  if (!clicked) fail(`no diagram shows a box of ${className}`);
  await page.close();
}

await browser.close();
const pages = files.filter((f) => f.endsWith('.html')).length;
if (failures.length) {
  for (const f of failures.slice(0, 40)) console.log('FAIL ' + f);
  if (failures.length > 40) console.log(`... and ${failures.length - 40} more`);
  console.log(`site browser test: ${failures.length} failures in ${pages} pages, ${files.length - pages} pictures`);
  process.exit(1);
}
console.log(`site browser test: ${pages} pages, ${files.length - pages} pictures, ${links.length} links: all good`);
