-- Neovim's own LSP client against `vantrel lsp` (run by tests/neovim/run.sh):
-- opens the file named by $VANTREL_ILI, which has an error on line
-- $VANTREL_ERROR_LINE (from 1), waits for the server's diagnostic there,
-- replaces that line with $VANTREL_MENDED and waits for the diagnostics to
-- go. Ends Neovim with exit status 0 when both came, 1 otherwise; says what
-- it saw on standard error.
local cli = os.getenv('VANTREL_CLI')
local file = os.getenv('VANTREL_ILI')
local errorLine = tonumber(os.getenv('VANTREL_ERROR_LINE')) - 1
local mended = os.getenv('VANTREL_MENDED')

local function say(text)
  io.stderr:write(text .. '\n')
end

local function finish(ok, text)
  say(text)
  if ok then
    vim.cmd('qall!')
  else
    vim.cmd('cquit! 1')
  end
end

vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = 'vantrel',
  cmd = { cli, 'lsp' },
  root_dir = vim.fn.fnamemodify(file, ':h'),
})
if not client then
  finish(false, 'neovim: the client did not start')
  return
end
vim.lsp.buf_attach_client(buf, client)

local function diagnostics()
  return vim.diagnostic.get(buf)
end

if not vim.wait(15000, function() return #diagnostics() > 0 end, 20) then
  finish(false, 'neovim: no diagnostic came for ' .. file)
  return
end
local first = diagnostics()[1]
if first.lnum ~= errorLine or first.source ~= 'vantrel' or first.severity ~= vim.diagnostic.severity.ERROR then
  finish(false, string.format('neovim: the diagnostic "%s" (source %s) is on line %d, not on line %d',
    first.message, tostring(first.source), first.lnum + 1, errorLine + 1))
  return
end
say(string.format('neovim: diagnostic on line %d: %s', first.lnum + 1, first.message))

vim.api.nvim_buf_set_lines(buf, errorLine, errorLine + 1, false, { mended })
if not vim.wait(15000, function() return #diagnostics() == 0 end, 20) then
  finish(false, 'neovim: the diagnostics stayed after the edit: ' .. diagnostics()[1].message)
  return
end
finish(true, 'neovim: no diagnostics after the edit')
