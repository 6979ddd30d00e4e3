# Makes a text for the Windows zip, with the CR LF line ends that every Windows editor shows:
#   cmake -DSOURCE=LICENSE -DOUTPUT=LICENSE.TXT -P windows_text.cmake
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
