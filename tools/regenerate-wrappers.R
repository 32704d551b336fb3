# Rewrites R/wrappers.R with the text that the installed package's own
# generator produces. Run from the repository root after installing:
#   Rscript tools/regenerate-wrappers.R
text <- .Call(morvi:::wrap__make_morvi_wrappers, TRUE, "morvi")
writeBin(charToRaw(enc2utf8(text)), file.path("R", "wrappers.R"))
