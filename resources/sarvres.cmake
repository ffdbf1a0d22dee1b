# The fax scripts come from the engine's build step.
set(RES_DEPENDS fax_scripts ${VX_FAX_SCRIPT_DIR}/class1.dat ${VX_FAX_SCRIPT_DIR}/class2.dat
    ${VX_FAX_SCRIPT_DIR}/class10.dat ${VX_FAX_SCRIPT_DIR}/class20.dat)
set(RES_SEARCH_DIRS ${VX_FAX_SCRIPT_DIR})
